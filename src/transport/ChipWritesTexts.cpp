/*
 * Supplies the translated notices for a refused change through the Bluetooth chip: a one-line
 * reason and a longer box text with instructions. Both are constant rows with one entry per
 * language, and the language number passed in picks the entry. The reason is returned as it
 * stands, while the box text is a template whose settings line and file path are filled in on each
 * call. Nothing here decides whether writing is enabled, and no settings are read or changed. The
 * rows are also handed out unformatted, so that the translations can be checked.
 */
#include "transport/ChipWritesTexts.h"

#include "platform/RealDfu.h"
#include "text/Format.h"

namespace {

// The entries run English, French, German, Italian, Japanese, Korean, Spanish, Dutch, Russian,
// Chinese, Finnish, Czech, Polish, as they do in kHowToEnable. Only its position ties a text to
// its language, so a new or moved entry must keep this order in both rows. The text holds no
// placeholder and ends without a full stop, which lets it follow a heading.
constexpr TextRow kNotEnabled = {
    "Writing to this device through its Bluetooth chip is not enabled",
    "L'écriture sur cet appareil par sa puce Bluetooth n'est pas activée",
    "Das Schreiben auf dieses Gerät über seinen Bluetooth-Chip ist nicht aktiviert",
    "La scrittura su questo dispositivo tramite il suo chip Bluetooth non è attivata",
    "Bluetoothチップを介したこのデバイスへの書き込みは有効になっていません",
    "블루투스 칩을 통해 이 장치에 기록하는 기능이 활성화되어 있지 않습니다",
    "La escritura en este dispositivo a través de su chip Bluetooth no está activada",
    "Schrijven naar dit apparaat via de Bluetooth-chip is niet ingeschakeld",
    "Запись в это устройство через его Bluetooth-чип не включена",
    "未启用通过蓝牙芯片写入此设备",
    "Kirjoittaminen tähän laitteeseen sen Bluetooth-sirun kautta ei ole käytössä",
    "Zápis do tohoto zařízení přes jeho čip Bluetooth není zapnutý",
    "Zapis do tego urządzenia przez jego chip Bluetooth nie jest włączony",
};

// Each translation holds exactly two %s, first the line to add and then the settings file. The
// arguments are given in that one order for all languages, so a translation must be worded to name
// the line before the file; swapped, it would tell the user to add a path to a file called like
// the setting. Each %s stands on a line of its own, which keeps the line to copy apart from the
// sentence around it and gives a long path room.
constexpr TextRow kHowToEnable = {
    "Firmware updates and settings changes of this model are written through its Bluetooth chip. This has not "
    "yet been tested on real devices, so it is not enabled on this system; the device can still be read.\n\n"
    "To enable it at your own risk, close the program, add the line\n%s\nto the settings file\n%s\nand start "
    "the program again.",
    "Les mises à jour du micrologiciel et les modifications des réglages de ce modèle sont écrites par sa puce "
    "Bluetooth. Cela n'a pas encore été testé sur de vrais appareils et n'est donc pas activé sur ce "
    "système\u00A0; l'appareil peut toujours être lu.\n\n"
    "Pour l'activer à vos risques, fermez le programme, ajoutez la ligne\n%s\nau fichier de réglages\n%s\npuis "
    "redémarrez le programme.",
    "Firmware-Updates und Änderungen der Einstellungen dieses Modells werden über seinen Bluetooth-Chip "
    "geschrieben. Dies wurde noch nicht an echten Geräten getestet und ist daher auf diesem System nicht "
    "aktiviert; das Gerät kann weiterhin gelesen werden.\n\n"
    "Um es auf eigenes Risiko zu aktivieren, schließen Sie das Programm, fügen Sie die Zeile\n%s\nin die "
    "Einstellungsdatei\n%s\nein und starten Sie das Programm erneut.",
    "Gli aggiornamenti del firmware e le modifiche delle impostazioni di questo modello vengono scritti tramite "
    "il suo chip Bluetooth. Ciò non è ancora stato provato su dispositivi reali, quindi non è attivato su questo "
    "sistema; il dispositivo può comunque essere letto.\n\n"
    "Per attivarlo a proprio rischio, chiudere il programma, aggiungere la riga\n%s\nal file delle "
    "impostazioni\n%s\ne riavviare il programma.",
    "このモデルのファームウェア更新と設定の変更は、Bluetoothチップを介して書き込まれます。この方法は実際のデバイスで"
    "まだテストされていないため、このシステムでは有効になっていません。デバイスの読み取りは引き続き可能です。\n\n"
    "自己責任で有効にするには、プログラムを終了し、次の行\n%s\nを設定ファイル\n%s\nに追加してから、"
    "プログラムを再起動してください。",
    "이 모델의 펌웨어 업데이트와 설정 변경은 블루투스 칩을 통해 기록됩니다. 이 방식은 아직 실제 장치에서 "
    "테스트되지 않았으므로 이 시스템에서는 활성화되어 있지 않습니다. 장치 읽기는 계속 가능합니다.\n\n"
    "본인 책임 하에 활성화하려면 프로그램을 닫고 다음 줄\n%s\n을(를) 설정 파일\n%s\n에 추가한 다음 프로그램을 다시 "
    "시작하십시오.",
    "Las actualizaciones del firmware y los cambios de ajustes de este modelo se escriben a través de su chip "
    "Bluetooth. Esto aún no se ha probado en dispositivos reales, por lo que no está activado en este sistema; "
    "el dispositivo se puede seguir leyendo.\n\n"
    "Para activarlo bajo su propia responsabilidad, cierre el programa, añada la línea\n%s\nal archivo de "
    "ajustes\n%s\ny vuelva a iniciar el programa.",
    "Firmware-updates en wijzigingen van de instellingen van dit model worden via de Bluetooth-chip geschreven. "
    "Dit is nog niet op echte apparaten getest en is daarom op dit systeem niet ingeschakeld; het apparaat kan "
    "wel worden gelezen.\n\n"
    "Om het op eigen risico in te schakelen, sluit u het programma, voegt u de regel\n%s\ntoe aan het "
    "instellingenbestand\n%s\nen start u het programma opnieuw.",
    "Обновления прошивки и изменения настроек этой модели записываются через её Bluetooth-чип. Это ещё не "
    "проверено на реальных устройствах, поэтому в этой системе не включено; чтение устройства по-прежнему "
    "работает.\n\n"
    "Чтобы включить запись на свой риск, закройте программу, добавьте строку\n%s\nв файл настроек\n%s\nи снова "
    "запустите программу.",
    "此型号的固件更新和设置更改通过其蓝牙芯片写入。此方式尚未在真实设备上测试，因此在此系统上未启用；"
    "仍可读取设备。\n\n"
    "如要自行承担风险启用，请关闭程序，将以下行\n%s\n添加到设置文件\n%s\n然后重新启动程序。",
    "Tämän mallin laiteohjelmistopäivitykset ja asetusten muutokset kirjoitetaan sen Bluetooth-sirun kautta. "
    "Tätä ei ole vielä testattu oikeilla laitteilla, joten se ei ole käytössä tässä järjestelmässä; laitetta "
    "voi silti lukea.\n\n"
    "Jos haluat ottaa sen käyttöön omalla vastuullasi, sulje ohjelma, lisää rivi\n%s\nasetustiedostoon\n%s\nja "
    "käynnistä ohjelma uudelleen.",
    "Aktualizace firmwaru a změny nastavení tohoto modelu se zapisují přes jeho čip Bluetooth. Zatím to nebylo "
    "vyzkoušeno na skutečných zařízeních, a proto je zápis v tomto systému vypnutý; zařízení lze nadále číst.\n\n"
    "Chcete-li zápis zapnout na vlastní riziko, zavřete program, přidejte řádek\n%s\ndo souboru nastavení\n%s\na "
    "program znovu spusťte.",
    "Aktualizacje oprogramowania sprzętowego i zmiany ustawień tego modelu są zapisywane przez jego chip "
    "Bluetooth. Nie zostało to jeszcze przetestowane na prawdziwych urządzeniach, dlatego w tym systemie nie "
    "jest włączone; urządzenie można nadal odczytywać.\n\n"
    "Aby włączyć zapis na własne ryzyko, zamknij program, dodaj wiersz\n%s\ndo pliku ustawień\n%s\ni uruchom "
    "program ponownie.",
};

// Every text exists in all 13 languages.
static_assert(AllRowsComplete(kNotEnabled, kHowToEnable));

// A new row has to be entered here as well as in the static_assert above: the assertion covers
// completeness at compile time, this list is what the translation checks get to see.
const TextRow* const kAllRows[] = {&kNotEnabled, &kHowToEnable};

}  // namespace

// Needs no formatting step, because the row has no placeholders.
std::string GetStrChipWritesNotEnabled(int nLanguage) { return GetText(kNotEnabled, nLanguage); }

std::string GetStrChipWritesHowToEnable(const std::string& strSettingsFile, int nLanguage) {
  // The line must match what the settings file expects, so the key comes from the platform
  // constant and is not repeated in the translations. The conversion to std::string makes the +
  // join text; the result is the key followed directly by =1, with no spaces.
  const std::string line = std::string(platform::kChipWritesSettingsKey) + "=1";
  // PickText gives the template in the chosen language, and FormatText then puts line into the
  // first %s and strSettingsFile into the second. The order of the braces must stay that of the
  // placeholders.
  return FormatText(PickText(kHowToEnable, nLanguage), {line, strSettingsFile});
}

// The span refers to a constant array with static storage, so it stays valid for the whole run and
// the caller has nothing to free.
std::span<const TextRow* const> ChipWritesTextRows() { return kAllRows; }
