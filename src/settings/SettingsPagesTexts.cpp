/*
 * Holds the messages of the radio and speed-dial pages and of device writes as constant rows, one
 * translation per language in a fixed column order. A caller passes a language number to one of
 * the getters near the end, which hands its row to GetText and returns a std::string. Some rows
 * carry printf-style slots that are still unfilled in the returned string, so the kind and order
 * of the slots are part of what a row promises its caller. The rows never change and there is no
 * other state, so the getters can be called in any order. A compile-time check and a table of row
 * pointers name the same rows and have to grow together.
 */
#include "settings/SettingsPagesTexts.h"

// Columns: English, French, German, Italian, Japanese, Korean, Spanish,
// Dutch, Russian, Chinese, Finnish, Czech, Polish. "MHz" is the unit the
// page shows beside every preset, the same in every language.
namespace {

constexpr TextRow kPresetRange = {
    "FM Radio preset should be between %s\u00A0MHz and %s\u00A0MHz. Enter valid value again.",
    "La présélection radio FM doit être comprise entre %s\u00A0MHz et %s\u00A0MHz. Entrez à nouveau une valeur valide.",
    "Der UKW-Senderspeicher muss zwischen %s\u00A0MHz und %s\u00A0MHz liegen. Geben Sie erneut einen gültigen Wert ein.",
    "La preselezione radio FM deve essere compresa tra %s\u00A0MHz e %s\u00A0MHz. Inserire di nuovo un valore valido.",
    "FMラジオのプリセットは%s\u00A0MHzから%s\u00A0MHzの範囲で指定してください。有効な値を入力し直してください。",
    "FM 라디오 프리셋은 %s\u00A0MHz에서 %s\u00A0MHz 사이여야 합니다. 올바른 값을 다시 입력하십시오.",
    "La presintonía de radio FM debe estar entre %s\u00A0MHz y %s\u00A0MHz. Vuelva a introducir un valor válido.",
    "De voorkeuzezender van de FM-radio moet tussen %s\u00A0MHz en %s\u00A0MHz liggen. Voer opnieuw een geldige waarde in.",
    "Предустановка FM-радио должна быть в диапазоне от %s\u00A0MHz до %s\u00A0MHz. Введите допустимое значение ещё раз.",
    "FM 收音机预设必须介于 %s\u00A0MHz 和 %s\u00A0MHz 之间。请重新输入有效值。",
    "FM-radion esiasetuksen on oltava välillä %s\u00A0MHz – %s\u00A0MHz. Anna kelvollinen arvo uudelleen.",
    "Předvolba FM rádia musí být v rozsahu %s\u00A0MHz až %s\u00A0MHz. Zadejte znovu platnou hodnotu.",
    "Zaprogramowana stacja radia FM musi mieścić się w zakresie od %s\u00A0MHz do %s\u00A0MHz. Wprowadź ponownie "
    "prawidłową wartość.",
};

// There is no slot here, so the text can be shown as it is returned. The closing request to enter
// a value again is worded as in kPresetRange in all 13 languages; a change to one belongs in the
// other too.
constexpr TextRow kPresetInvalid = {
    "FM Radio preset is not valid. Enter valid value again.",
    "La présélection radio FM n'est pas valide. Entrez à nouveau une valeur valide.",
    "Der UKW-Senderspeicher ist ungültig. Geben Sie erneut einen gültigen Wert ein.",
    "La preselezione radio FM non è valida. Inserire di nuovo un valore valido.",
    "FMラジオのプリセットが無効です。有効な値を入力し直してください。",
    "FM 라디오 프리셋이 올바르지 않습니다. 올바른 값을 다시 입력하십시오.",
    "La presintonía de radio FM no es válida. Vuelva a introducir un valor válido.",
    "De voorkeuzezender van de FM-radio is ongeldig. Voer opnieuw een geldige waarde in.",
    "Недопустимая предустановка FM-радио. Введите допустимое значение ещё раз.",
    "FM 收音机预设无效。请重新输入有效值。",
    "FM-radion esiasetus ei kelpaa. Anna kelvollinen arvo uudelleen.",
    "Předvolba FM rádia není platná. Zadejte znovu platnou hodnotu.",
    "Zaprogramowana stacja radia FM jest nieprawidłowa. Wprowadź ponownie prawidłową wartość.",
};

constexpr TextRow kPresetOutOfRange = {
    "%s\u00A0MHz is out of range. This region's presets lie between %s\u00A0MHz and %s\u00A0MHz.",
    "%s\u00A0MHz est hors plage. Les présélections de cette région sont comprises entre %s\u00A0MHz et %s\u00A0MHz.",
    "%s\u00A0MHz liegt außerhalb des Bereichs. Die Senderspeicher dieser Region liegen zwischen %s\u00A0MHz und %s\u00A0MHz.",
    "%s\u00A0MHz è fuori intervallo. Le preselezioni di questa regione sono comprese tra %s\u00A0MHz e %s\u00A0MHz.",
    "%s\u00A0MHzは範囲外です。この地域のプリセットは%s\u00A0MHzから%s\u00A0MHzの範囲です。",
    "%s\u00A0MHz는 범위를 벗어났습니다. 이 지역의 프리셋은 %s\u00A0MHz에서 %s\u00A0MHz 사이입니다.",
    "%s\u00A0MHz está fuera del intervalo. Las presintonías de esta región están entre %s\u00A0MHz y %s\u00A0MHz.",
    "%s\u00A0MHz valt buiten het bereik. De voorkeuzezenders van deze regio liggen tussen %s\u00A0MHz en %s\u00A0MHz.",
    "Значение %s\u00A0MHz вне диапазона. Предустановки этого региона лежат в диапазоне от %s\u00A0MHz до %s\u00A0MHz.",
    "%s\u00A0MHz 超出范围。此地区的预设范围为 %s\u00A0MHz 至 %s\u00A0MHz。",
    "%s\u00A0MHz ei ole sallitulla välillä. Tämän alueen esiasetukset ovat välillä %s\u00A0MHz – %s\u00A0MHz.",
    "%s\u00A0MHz je mimo rozsah. Předvolby této oblasti leží v rozsahu %s\u00A0MHz až %s\u00A0MHz.",
    "%s\u00A0MHz jest poza zakresem. Zaprogramowane stacje w tym regionie mieszczą się w zakresie od %s\u00A0MHz do %s\u00A0MHz.",
};

// The permitted characters are spelled out inside each translation and not filled in through a
// slot. If the set a number may hold ever changes, all 13 texts have to change with it. By this
// rule a pasted "+49 (30) 12" comes down to "+493012": the blanks and brackets go, the plus sign
// and digits stay.
constexpr TextRow kSpeedDialPasteFiltered = {
    "A speed-dial number holds only digits, *, # and +. The other characters were left out.",
    "Un numéro d'appel rapide ne contient que des chiffres, *, # et +. Les autres caractères ont été ignorés.",
    "Eine Kurzwahlnummer enthält nur Ziffern, *, # und +. Die übrigen Zeichen wurden weggelassen.",
    "Un numero di selezione rapida contiene solo cifre, *, # e +. Gli altri caratteri sono stati omessi.",
    "短縮ダイヤルの番号に使えるのは数字、*、#、+だけです。その他の文字は削除されました。",
    "단축 다이얼 번호에는 숫자, *, # 및 +만 사용할 수 있습니다. 나머지 문자는 제외되었습니다.",
    "Un número de marcación rápida solo contiene dígitos, *, # y +. Se han omitido los demás caracteres.",
    "Een snelkiesnummer bevat alleen cijfers, *, # en +. De overige tekens zijn weggelaten.",
    "Номер быстрого набора может содержать только цифры, *, # и +. Остальные символы пропущены.",
    "快速拨号号码只能包含数字、*、# 和 +。其他字符已被忽略。",
    "Pikavalintanumerossa voi olla vain numeroita sekä merkkejä *, # ja +. Muut merkit jätettiin pois.",
    "Číslo rychlé volby smí obsahovat jen číslice, *, # a +. Ostatní znaky byly vynechány.",
    "Numer szybkiego wybierania może zawierać tylko cyfry, *, # i +. Pozostałe znaki zostały pominięte.",
};

// The slot is %d, not the %s of the frequency rows, and there is one in every column. The limit is
// therefore not repeated in the translations: a limit of 20 gives "holds at most 20 characters",
// and another limit needs no change here.
constexpr TextRow kSpeedDialPasteCut = {
    "A speed-dial number holds at most %d characters. The rest was left out.",
    "Un numéro d'appel rapide contient au plus %d caractères. Le reste a été ignoré.",
    "Eine Kurzwahlnummer enthält höchstens %d Zeichen. Der Rest wurde weggelassen.",
    "Un numero di selezione rapida contiene al massimo %d caratteri. Il resto è stato omesso.",
    "短縮ダイヤルの番号は%d文字までです。残りの文字は削除されました。",
    "단축 다이얼 번호는 최대 %d자입니다. 나머지는 제외되었습니다.",
    "Un número de marcación rápida contiene como máximo %d caracteres. Se ha omitido el resto.",
    "Een snelkiesnummer bevat hoogstens %d tekens. De rest is weggelaten.",
    "Номер быстрого набора содержит не более %d символов. Остальное пропущено.",
    "快速拨号号码最多 %d 个字符。其余部分已被忽略。",
    "Pikavalintanumerossa voi olla enintään %d merkkiä. Loput jätettiin pois.",
    "Číslo rychlé volby může mít nejvýše %d znaků. Zbytek byl vynechán.",
    "Numer szybkiego wybierania może mieć najwyżej %d znaków. Resztę pominięto.",
};

// Each language takes several adjacent literals, and the comma after the last of them ends the
// column. A comma too many or too few would shift every later language by one. The first literal
// ends in \n, which parts the bracketed title from the explanation. Where a language writes blanks
// between words, a piece ends with the blank, or the words at the seam would run together. The
// Japanese and Chinese pieces break inside running text without one, since a blank there would
// show.
constexpr TextRow kHelpRdsAf = {
    "[RDS (Radio Data System) AF (Alternative Frequencies)]\n"
    "RDS AF (Radio Data System Alternative Frequencies) enables the headset to re-tune to an alternative "
    "frequency for the same radio station if the primary frequency loses signal strength. Please check that your "
    "local radio stations support the RDS AF feature.",
    "[RDS (Radio Data System) AF (fréquences alternatives)]\n"
    "La fonction RDS AF (fréquences alternatives du Radio Data System) permet au casque de se régler sur une autre "
    "fréquence de la même station de radio lorsque le signal de la fréquence principale faiblit. Vérifiez que vos "
    "stations de radio locales prennent en charge la fonction RDS AF.",
    "[RDS (Radio Data System) AF (Alternativfrequenzen)]\n"
    "Mit RDS AF (Alternativfrequenzen des Radio Data System) stellt sich das Headset auf eine andere Frequenz "
    "desselben Senders ein, wenn das Signal der Hauptfrequenz schwächer wird. Prüfen Sie, ob Ihre örtlichen "
    "Radiosender die Funktion RDS AF unterstützen.",
    "[RDS (Radio Data System) AF (frequenze alternative)]\n"
    "La funzione RDS AF (frequenze alternative del Radio Data System) consente all'auricolare di sintonizzarsi su "
    "una frequenza alternativa della stessa stazione radio quando il segnale della frequenza principale si "
    "indebolisce. Verificare che le stazioni radio locali supportino la funzione RDS AF.",
    "[RDS (Radio Data System) AF (代替周波数)]\n"
    "RDS AF (Radio Data Systemの代替周波数) を使用すると、受信中の周波数の電波が弱くなったときに、ヘッドセットが同"
    "じラジオ局の別の周波数に自動的に切り替わります。お住まいの地域のラジオ局がRDS AF機能に対応しているかご確認くだ"
    "さい。",
    "[RDS (Radio Data System) AF (대체 주파수)]\n"
    "RDS AF(Radio Data System 대체 주파수)를 사용하면 기본 주파수의 신호가 약해질 때 헤드셋이 같은 라디오 방송국의 "
    "대체 주파수로 다시 맞춰집니다. 지역 라디오 방송국이 RDS AF 기능을 지원하는지 확인하십시오.",
    "[RDS (Radio Data System) AF (frecuencias alternativas)]\n"
    "La función RDS AF (frecuencias alternativas del Radio Data System) permite que el auricular se sintonice en "
    "una frecuencia alternativa de la misma emisora de radio cuando la señal de la frecuencia principal se debilita. "
    "Compruebe que sus emisoras de radio locales admiten la función RDS AF.",
    "[RDS (Radio Data System) AF (alternatieve frequenties)]\n"
    "Met RDS AF (alternatieve frequenties van het Radio Data System) stemt de headset af op een andere frequentie "
    "van dezelfde zender wanneer het signaal van de hoofdfrequentie zwakker wordt. Controleer of uw lokale zenders "
    "de functie RDS AF ondersteunen.",
    "[RDS (Radio Data System) AF (альтернативные частоты)]\n"
    "Функция RDS AF (альтернативные частоты Radio Data System) позволяет гарнитуре перестроиться на другую частоту "
    "той же радиостанции, если сигнал основной частоты ослабевает. Убедитесь, что местные радиостанции "
    "поддерживают функцию RDS AF.",
    "[RDS (Radio Data System) AF (备选频率)]\n"
    "RDS AF (Radio Data System 备选频率) 可在主频率信号变弱时让耳机重新调谐到同一电台的备选频率。请确认您当地的电台"
    "支持 RDS AF 功能。",
    "[RDS (Radio Data System) AF (vaihtoehtoiset taajuudet)]\n"
    "RDS AF (Radio Data Systemin vaihtoehtoiset taajuudet) virittää kuulokkeen saman radioaseman toiselle "
    "taajuudelle, kun päätaajuuden signaali heikkenee. Tarkista, että paikalliset radioasemat tukevat RDS AF "
    "-toimintoa.",
    "[RDS (Radio Data System) AF (alternativní frekvence)]\n"
    "Funkce RDS AF (alternativní frekvence systému Radio Data System) umožňuje headsetu přeladit na jinou frekvenci "
    "téže rozhlasové stanice, když signál hlavní frekvence zeslábne. Ověřte, zda místní rozhlasové stanice funkci "
    "RDS AF podporují.",
    "[RDS (Radio Data System) AF (częstotliwości alternatywne)]\n"
    "Funkcja RDS AF (częstotliwości alternatywne systemu Radio Data System) pozwala zestawowi słuchawkowemu "
    "przestroić się na inną częstotliwość tej samej stacji radiowej, gdy sygnał częstotliwości podstawowej słabnie. "
    "Sprawdź, czy lokalne stacje radiowe obsługują funkcję RDS AF.",
};

// This and the next three rows have no full stop in any language, as they are the tail of a
// message whose first sentence the caller supplies. English then reads "Failed to save device
// setting. The device did not answer". None of the four has a slot.
constexpr TextRow kDeviceNoAnswer = {
    "The device did not answer",
    "L'appareil n'a pas répondu",
    "Das Gerät hat nicht geantwortet",
    "Il dispositivo non ha risposto",
    "デバイスから応答がありませんでした",
    "장치가 응답하지 않았습니다",
    "El dispositivo no ha respondido",
    "Het apparaat gaf geen antwoord",
    "Устройство не ответило",
    "设备没有响应",
    "Laite ei vastannut",
    "Zařízení neodpovědělo",
    "Urządzenie nie odpowiedziało",
};

// Kept apart from kDeviceNoAnswer because here a reply did come and it was a refusal, so the user
// is not sent looking for a connection problem.
constexpr TextRow kDeviceRefusedSettings = {
    "The device refused the new settings",
    "L'appareil a refusé les nouveaux réglages",
    "Das Gerät hat die neuen Einstellungen abgelehnt",
    "Il dispositivo ha rifiutato le nuove impostazioni",
    "デバイスが新しい設定を受け付けませんでした",
    "장치가 새 설정을 거부했습니다",
    "El dispositivo ha rechazado los nuevos ajustes",
    "Het apparaat heeft de nieuwe instellingen geweigerd",
    "Устройство отклонило новые настройки",
    "设备拒绝了新设置",
    "Laite hylkäsi uudet asetukset",
    "Zařízení odmítlo nové nastavení",
    "Urządzenie odrzuciło nowe ustawienia",
};

// A write the program did not make: the device refused to tell what shows
// it to be the one recognised.
constexpr TextRow kDeviceNotConfirmed = {
    "The device could not be confirmed as the recognized device, so the new settings were not written to it",
    "L'appareil n'a pas pu être confirmé comme l'appareil reconnu, les nouveaux réglages n'y ont donc pas été écrits",
    "Das Gerät konnte nicht als das erkannte Gerät bestätigt werden, daher wurden die neuen Einstellungen nicht "
    "darauf geschrieben",
    "Non è stato possibile confermare che il dispositivo sia quello riconosciuto, quindi le nuove impostazioni non "
    "sono state scritte",
    "デバイスが認識されたデバイスであることを確認できなかったため、新しい設定は書き込まれませんでした",
    "장치가 인식된 장치인지 확인할 수 없어 새 설정을 기록하지 않았습니다",
    "No se ha podido confirmar que se trate del dispositivo reconocido, por lo que no se han escrito los nuevos "
    "ajustes",
    "Er kon niet worden bevestigd dat dit het herkende apparaat is, dus zijn de nieuwe instellingen niet naar het "
    "apparaat geschreven",
    "Не удалось подтвердить, что это распознанное устройство, поэтому новые настройки не были записаны",
    "无法确认该设备是已识别的设备，因此未写入新设置",
    "Laitetta ei voitu vahvistaa tunnistetuksi laitteeksi, joten uusia asetuksia ei kirjoitettu siihen",
    "Nepodařilo se ověřit, že jde o rozpoznané zařízení, proto nová nastavení nebyla zapsána",
    "Nie można było potwierdzić, że jest to rozpoznane urządzenie, dlatego nowe ustawienia nie zostały do niego "
    "wgrane",
};

// The wording states two facts, that the device was found and that this system cannot write to it.
// Both halves have to survive in a translation, or the message could be taken for kDeviceNoAnswer.
constexpr TextRow kDeviceNotWritable = {
    "The device was found but cannot be written on this system",
    "L'appareil a été trouvé mais il est impossible d'y écrire sur ce système",
    "Das Gerät wurde gefunden, kann auf diesem System aber nicht beschrieben werden",
    "Il dispositivo è stato trovato, ma su questo sistema non è possibile scrivervi",
    "デバイスは見つかりましたが、このシステムでは書き込めません",
    "장치를 찾았지만 이 시스템에서는 장치에 기록할 수 없습니다",
    "Se ha encontrado el dispositivo, pero no se puede escribir en él en este sistema",
    "Het apparaat is gevonden, maar kan op dit systeem niet worden beschreven",
    "Устройство найдено, но записать на него в этой системе не удаётся",
    "已找到设备，但无法在此系统上写入",
    "Laite löytyi, mutta siihen ei voi kirjoittaa tässä järjestelmässä",
    "Zařízení bylo nalezeno, ale v tomto systému do něj nelze zapisovat",
    "Urządzenie zostało znalezione, ale nie można w nim zapisywać w tym systemie",
};

constexpr TextRow kOverwriteUnread = {
    "Saving writes the values shown over the device's own. Save them anyway?",
    "L'enregistrement remplace les valeurs de l'appareil par celles affichées. Les enregistrer quand même\u00A0?",
    "Beim Speichern werden die Werte des Geräts durch die angezeigten ersetzt. Trotzdem speichern?",
    "Il salvataggio sostituisce i valori del dispositivo con quelli mostrati. Salvarli comunque?",
    "保存すると、デバイスの値が表示中の値で上書きされます。それでも保存しますか？",
    "저장하면 표시된 값으로 장치의 값을 덮어씁니다. 그래도 저장하시겠습니까?",
    "Al guardar, los valores del dispositivo se sustituyen por los mostrados. ¿Guardarlos de todos modos?",
    "Bij opslaan worden de waarden van het apparaat vervangen door de getoonde waarden. Toch opslaan?",
    "При сохранении значения устройства будут заменены показанными. Всё равно сохранить?",
    "保存后，设备中的值将被显示的值覆盖。仍要保存吗？",
    "Tallennus korvaa laitteen omat arvot näytetyillä arvoilla. Tallennetaanko silti?",
    "Uložením se hodnoty zařízení přepíší zobrazenými hodnotami. Přesto uložit?",
    "Zapisanie zastąpi wartości urządzenia wyświetlanymi wartościami. Zapisać mimo to?",
};

// Every text exists in all 13 languages.
static_assert(AllRowsComplete(kPresetRange, kPresetInvalid, kPresetOutOfRange, kSpeedDialPasteFiltered,
                              kSpeedDialPasteCut, kHelpRdsAf, kDeviceNoAnswer, kDeviceRefusedSettings,
                              kDeviceNotConfirmed, kDeviceNotWritable, kOverwriteUnread));

// The rows as pointers, for code that walks through them without knowing their names. The list is
// written by hand, separately from the arguments of the static_assert above, and both now name the
// same 11 rows in the same order. A new row must be added to both: left out here it still compiles
// and works through its getter, but SettingsPagesTextRows does not report it.
const TextRow* const kAllRows[] = {
    &kPresetRange,       &kPresetInvalid,         &kPresetOutOfRange,  &kSpeedDialPasteFiltered,
    &kSpeedDialPasteCut, &kHelpRdsAf,             &kDeviceNoAnswer,    &kDeviceRefusedSettings,
    &kDeviceNotConfirmed, &kDeviceNotWritable, &kOverwriteUnread,
};

}  // namespace

// The getters give the outside access to rows that are private to this file. By the language rule
// of the header a number outside 1 to 12 ends in English, so 0, 13 and -1 give the same text. The
// result still holds its two %s slots.
std::string GetStrPresetRange(int nLanguage) { return GetText(kPresetRange, nLanguage); }
// Complete as returned; it needs no FormatText, unlike its neighbours on either side.
std::string GetStrPresetInvalid(int nLanguage) { return GetText(kPresetInvalid, nLanguage); }
// Expects three arguments later on, one more than GetStrPresetRange, so the two texts cannot be
// exchanged without changing the caller's argument list.
std::string GetStrPresetOutOfRange(int nLanguage) { return GetText(kPresetOutOfRange, nLanguage); }
// Complete as returned. It covers characters dropped for their kind, whereas the next getter
// covers characters dropped for the number's length; one paste can meet both conditions.
std::string GetStrSpeedDialPasteFiltered(int nLanguage) { return GetText(kSpeedDialPasteFiltered, nLanguage); }
// The result holds a %d for the greatest length and must not be shown before that is filled in.
std::string GetStrSpeedDialPasteCut(int nLanguage) { return GetText(kSpeedDialPasteCut, nLanguage); }
// The line feed between title and explanation is part of the string, so whatever shows it has to
// honour line breaks.
std::string GetStrHelpRdsAf(int nLanguage) { return GetText(kHelpRdsAf, nLanguage); }
// The first of four reasons that are meant to be appended to a sentence and not shown alone.
std::string GetStrDeviceNoAnswer(int nLanguage) { return GetText(kDeviceNoAnswer, nLanguage); }
std::string GetStrDeviceRefusedSettings(int nLanguage) { return GetText(kDeviceRefusedSettings, nLanguage); }
// The one reason of the four that says nothing was written at all, so the device still holds its
// former settings.
std::string GetStrDeviceNotConfirmed(int nLanguage) { return GetText(kDeviceNotConfirmed, nLanguage); }
std::string GetStrDeviceNotWritable(int nLanguage) { return GetText(kDeviceNotWritable, nLanguage); }
// A question to be asked before the write starts, not a reason given after it, which is why it
// ends in a question mark and not open like the four above.
std::string GetStrOverwriteUnread(int nLanguage) { return GetText(kOverwriteUnread, nLanguage); }

// The span refers to kAllRows directly and copies nothing. It stays valid for the whole run
// because the table and the rows have static storage, and its length follows the table by itself.
std::span<const TextRow* const> SettingsPagesTextRows() { return kAllRows; }
