/*
 * Makes the user-facing texts of a device identification in 13 languages: connection steps,
 * failure texts, status lines and notes about settings not read or not written back. The texts sit
 * in constant rows with one entry per language; Pick takes the entry of the language asked for,
 * and FormatText fills its placeholders with words, names or a finished smaller text. Some
 * functions only pick, and two of those, ActivatedText and WrongDeviceText, hand out a pattern
 * whose %s the caller still has to fill. The functions change no shared state, so they can be
 * called in any order. Each row is listed twice at the end of the rows, for the completeness check
 * and for RecognitionTextRows.
 */
#include "transport/RecognitionTexts.h"

#include "device/DeviceProfile.h"
#include "text/Format.h"
#include "text/TextUtil.h"
#include "text/Texts.h"
#include "transport/RecognitionHost.h"

namespace {

// Rows in UI language order: en, fr, de, it, ja, ko, es, nl, ru, zh, fi, cs, pl.

constexpr TextRow kNextStep = {
    "%d. Press the [%s >] button.\r\n",
    "%d. Appuyez sur le bouton [%s >].\r\n",
    "%d. Klicken Sie auf die Schaltfläche [%s >].\r\n",
    "%d. Premere il pulsante [%s >].\r\n",
    "%d. [%s >]ボタンを押してください。\r\n",
    "%d. [%s >] 버튼을 누르십시오.\r\n",
    "%d. Pulse el botón [%s >].\r\n",
    "%d. Klik op de knop [%s >].\r\n",
    "%d. Нажмите кнопку [%s >].\r\n",
    "%d. 请按 [%s >] 按钮。\r\n",
    "%d. Paina [%s >]-painiketta.\r\n",
    "%d. Stiskněte tlačítko [%s >].\r\n",
    "%d. Naciśnij przycisk [%s >].\r\n",
};

// Position alone ties a text to its language, here and in the other rows: two translations that
// change places still pass the completeness check and show up only as text in the wrong language.
// The leading "1." is part of each translation, so the step that ConnectStepsText appends has to
// be number 2.
constexpr TextRow kConnectStep1 = {
    "1. Power off your product and connect it to your PC using the supplied USB cable.\n\n",
    "1. Éteignez votre produit et connectez-le à votre PC à l'aide du câble USB fourni.\n\n",
    "1. Schalten Sie Ihr Produkt aus und schließen Sie es mit dem mitgelieferten USB-Kabel an Ihren PC "
    "an.\n\n",
    "1. Spegnere il prodotto e collegarlo al PC con il cavo USB in dotazione.\n\n",
    "1. 製品の電源を切り、付属のUSBケーブルでPCに接続してください。\n\n",
    "1. 제품의 전원을 끄고 제공된 USB 케이블로 PC에 연결하십시오.\n\n",
    "1. Apague el producto y conéctelo al PC con el cable USB suministrado.\n\n",
    "1. Schakel uw product uit en sluit het met de meegeleverde USB-kabel aan op uw pc.\n\n",
    "1. Выключите изделие и подключите его к ПК с помощью USB-кабеля из комплекта.\n\n",
    "1. 关闭产品电源，然后使用随附的 USB 数据线将其连接到电脑。\n\n",
    "1. Sammuta tuote ja liitä se tietokoneeseen mukana toimitetulla USB-kaapelilla.\n\n",
    "1. Vypněte výrobek a připojte jej k počítači pomocí dodaného kabelu USB.\n\n",
    "1. Wyłącz produkt i podłącz go do komputera za pomocą dołączonego kabla USB.\n\n",
};

// First step of the four-step instructions when the instruction mode is not 0. It takes the place
// of kStep1Bluetooth, so both carry the number 1 and both end with an empty line before step 2.
constexpr TextRow kStep1Unplug = {
    "1. Unplug the USB cable from PC.\n\n",
    "1. Débranchez le câble USB du PC.\n\n",
    "1. Ziehen Sie das USB-Kabel vom PC ab.\n\n",
    "1. Scollegare il cavo USB dal PC.\n\n",
    "1. USBケーブルをPCから外してください。\n\n",
    "1. PC에서 USB 케이블을 분리하십시오.\n\n",
    "1. Desconecte el cable USB del PC.\n\n",
    "1. Koppel de USB-kabel los van de pc.\n\n",
    "1. Отсоедините USB-кабель от ПК.\n\n",
    "1. 从电脑上拔下 USB 数据线。\n\n",
    "1. Irrota USB-kaapeli tietokoneesta.\n\n",
    "1. Odpojte kabel USB od počítače.\n\n",
    "1. Odłącz kabel USB od komputera.\n\n",
};

// First step of the four-step instructions when the instruction mode is 0. It has no placeholder,
// as kStep1Unplug has none, which is why ConnectStepsText4 joins either one on without formatting
// it.
constexpr TextRow kStep1Bluetooth = {
    "1. Disconnect all Bluetooth devices from PC.\n\n",
    "1. Déconnectez tous les appareils Bluetooth du PC.\n\n",
    "1. Trennen Sie alle Bluetooth-Geräte vom PC.\n\n",
    "1. Scollegare tutti i dispositivi Bluetooth dal PC.\n\n",
    "1. すべてのBluetoothデバイスをPCから切断してください。\n\n",
    "1. PC에서 모든 블루투스 장치의 연결을 해제하십시오.\n\n",
    "1. Desconecte todos los dispositivos Bluetooth del PC.\n\n",
    "1. Verbreek de verbinding van alle Bluetooth-apparaten met de pc.\n\n",
    "1. Отключите от ПК все устройства Bluetooth.\n\n",
    "1. 断开电脑上所有 Bluetooth 设备的连接。\n\n",
    "1. Katkaise kaikkien Bluetooth-laitteiden yhteys tietokoneeseen.\n\n",
    "1. Odpojte od počítače všechna zařízení Bluetooth.\n\n",
    "1. Odłącz od komputera wszystkie urządzenia Bluetooth.\n\n",
};

// %s: the company name.
constexpr TextRow kStep2 = {
    "2. Power off your %s product and connect it with PC \n    by the USB cable.\n\n",
    "2. Éteignez votre produit %s et connectez-le au PC\n    à l'aide du câble USB.\n\n",
    "2. Schalten Sie Ihr %s-Produkt aus und schließen Sie es\n    mit dem USB-Kabel an den PC an.\n\n",
    "2. Spegnere il prodotto %s e collegarlo al PC\n    con il cavo USB.\n\n",
    "2. %s製品の電源を切り、\n    USBケーブルでPCに接続してください。\n\n",
    "2. %s 제품의 전원을 끄고\n    USB 케이블로 PC에 연결하십시오.\n\n",
    "2. Apague el producto %s y conéctelo al PC\n    con el cable USB.\n\n",
    "2. Schakel uw %s-product uit en sluit het\n    met de USB-kabel aan op de pc.\n\n",
    "2. Выключите изделие %s и подключите его к ПК\n    с помощью USB-кабеля.\n\n",
    "2. 关闭 %s 产品的电源，\n    然后使用 USB 数据线将其连接到电脑。\n\n",
    "2. Sammuta %s-tuote ja liitä se tietokoneeseen\n    USB-kaapelilla.\n\n",
    "2. Vypněte výrobek %s a připojte jej k počítači\n    kabelem USB.\n\n",
    "2. Wyłącz produkt %s i podłącz go do komputera\n    kablem USB.\n\n",
};

// %s: the company name.
constexpr TextRow kStep3 = {
    "3. Power on your %s product.\n\n\n",
    "3. Allumez votre produit %s.\n\n\n",
    "3. Schalten Sie Ihr %s-Produkt ein.\n\n\n",
    "3. Accendere il prodotto %s.\n\n\n",
    "3. %s製品の電源を入れてください。\n\n\n",
    "3. %s 제품의 전원을 켜십시오.\n\n\n",
    "3. Encienda el producto %s.\n\n\n",
    "3. Schakel uw %s-product in.\n\n\n",
    "3. Включите изделие %s.\n\n\n",
    "3. 打开 %s 产品的电源。\n\n\n",
    "3. Kytke %s-tuotteeseen virta.\n\n\n",
    "3. Zapněte výrobek %s.\n\n\n",
    "3. Włącz produkt %s.\n\n\n",
};

// %s: the four connection steps.
constexpr TextRow kActivated = {
    "Device has successfully been activated upon recognition.\nFollow the instructions to recognize the "
    "device again.\n\n%s",
    "L'appareil a été activé avec succès lors de la reconnaissance.\nSuivez les instructions pour "
    "reconnaître à nouveau l'appareil.\n\n%s",
    "Das Gerät wurde bei der Erkennung erfolgreich aktiviert.\nFolgen Sie den Anweisungen, um das Gerät "
    "erneut zu erkennen.\n\n%s",
    "Il dispositivo è stato attivato correttamente durante il riconoscimento.\nSeguire le istruzioni per "
    "riconoscere nuovamente il dispositivo.\n\n%s",
    "認識時にデバイスが正常にアクティベートされました。\n手順に従ってデバイスをもう一度認識させてください。\n\n%s",
    "인식 중에 장치가 활성화되었습니다.\n안내에 따라 장치를 다시 인식하십시오.\n\n%s",
    "El dispositivo se ha activado correctamente durante el reconocimiento.\nSiga las instrucciones para "
    "volver a reconocer el dispositivo.\n\n%s",
    "Het apparaat is bij de herkenning geactiveerd.\nVolg de instructies om het apparaat opnieuw te "
    "herkennen.\n\n%s",
    "Устройство успешно активировано при распознавании.\nСледуйте инструкциям, чтобы распознать "
    "устройство ещё раз.\n\n%s",
    "设备已在识别时成功激活。\n请按照说明重新识别设备。\n\n%s",
    "Laite aktivoitiin onnistuneesti tunnistuksen yhteydessä.\nTunnista laite uudelleen ohjeiden "
    "mukaisesti.\n\n%s",
    "Zařízení bylo při rozpoznání úspěšně aktivováno.\nPodle pokynů zařízení rozpoznejte znovu.\n\n%s",
    "Urządzenie zostało pomyślnie aktywowane podczas rozpoznawania.\nPostępuj zgodnie z instrukcjami, aby "
    "ponownie rozpoznać urządzenie.\n\n%s",
};

// %s: the support address, then the name of the "Diagnostic Log" menu.
constexpr TextRow kSupportMail = {
    "Send email to Technical Support (%s) with diagnostic log which can be created by pressing the right "
    "mouse button and selecting [%s] menu.\n",
    "Envoyez un e-mail au support technique (%s) avec le journal de diagnostic, que vous pouvez créer en "
    "cliquant avec le bouton droit de la souris et en choisissant le menu [%s].\n",
    "Senden Sie eine E-Mail an den technischen Support (%s) mit dem Diagnoseprotokoll, das Sie mit der "
    "rechten Maustaste und dem Menü [%s] erstellen können.\n",
    "Inviare un'e-mail all'assistenza tecnica (%s) allegando il registro diagnostico, che si crea facendo "
    "clic con il pulsante destro del mouse e selezionando il menu [%s].\n",
    "診断ログを添えてテクニカルサポート (%s) にメールでお問い合わせください。診断ログは、マウスの右ボタンを押して"
    "[%s]メニューを選択すると作成できます。\n",
    "진단 로그를 첨부하여 기술 지원팀(%s)에 이메일을 보내십시오. 진단 로그는 마우스 오른쪽 버튼을 누르고 [%s] "
    "메뉴를 선택하여 만들 수 있습니다.\n",
    "Envíe un correo electrónico al servicio técnico (%s) con el registro de diagnóstico, que puede crear "
    "pulsando el botón derecho del ratón y seleccionando el menú [%s].\n",
    "Stuur een e-mail naar de technische ondersteuning (%s) met het diagnoselogboek, dat u kunt maken door "
    "met de rechtermuisknop te klikken en het menu [%s] te kiezen.\n",
    "Отправьте письмо в службу технической поддержки (%s), приложив журнал диагностики. Чтобы создать "
    "его, нажмите правую кнопку мыши и выберите пункт меню [%s].\n",
    "请将诊断日志通过电子邮件发送给技术支持 (%s)。单击鼠标右键并选择 [%s] 菜单即可创建诊断日志。\n",
    "Lähetä sähköpostia tekniseen tukeen (%s) ja liitä mukaan diagnostiikkaloki, jonka voit luoda "
    "painamalla hiiren oikeaa painiketta ja valitsemalla valikosta [%s].\n",
    "Pošlete e-mail technické podpoře (%s) s diagnostickým protokolem, který vytvoříte stisknutím pravého "
    "tlačítka myši a výběrem nabídky [%s].\n",
    "Wyślij wiadomość e-mail do pomocy technicznej (%s) z dziennikiem diagnostycznym, który możesz "
    "utworzyć, klikając prawym przyciskiem myszy i wybierając menu [%s].\n",
};

// %s: the comparative word and the verb word (in Russian and Chinese the
// verb word first), then the support text.
constexpr TextRow kInterfaceCount = {
    "USB interface(s) %s than expected is(are) %s.\n%s",
    "Il y a %s d'interfaces USB %s que prévu.\n%s",
    "Es wurden %s USB-Schnittstellen als erwartet %s.\n%s",
    "Interfacce USB in numero %s del previsto (%s).\n%s",
    "予想より%sUSBインターフェースが%s。\n%s",
    "예상보다 %s USB 인터페이스가 %s.\n%s",
    "Hay %s interfaces USB %s de lo esperado.\n%s",
    "Er zijn %s USB-interfaces %s dan verwacht.\n%s",
    "%s %s USB-интерфейсов, чем ожидалось.\n%s",
    "%s的 USB 接口%s于预期。\n%s",
    "USB-liitäntöjä %s kuin odotettiin (%s).\n%s",
    "Rozhraní USB je %s, než se očekávalo (%s).\n%s",
    "Interfejsów USB jest %s niż oczekiwano (%s).\n%s",
};

// The comparative for a shortage, used as a fragment in both kInterfaceCount and
// kUsbInterfaceCount. A changed word must read well in both: the Chinese entry, for example,
// follows 过 in the short text and stands before 于 in the long one. It is kept in lower case
// because it mostly lands inside a sentence; GetStrUsbInterfaceCount raises the first letter where
// it comes first.
constexpr TextRow kWordLess = {
    "less", "moins", "weniger", "minore", "少ない", "적은", "menos", "minder", "меньше", "少", "vähemmän", "méně",
    "mniej",
};

// The comparative for a surplus, under the same two-sentence rule as kWordLess. It is also what
// comes out for a result that is no count at all, since the choice between the two words tests
// only for a shortage.
constexpr TextRow kWordMore = {
    "more", "plus", "mehr", "maggiore", "多い", "많은", "más", "meer", "больше", "多", "enemmän", "více",
    "więcej",
};

// The verb word chosen by bObtained. French, Italian and Spanish use the feminine plural because
// the word agrees with the interfaces of kInterfaceCount, so it cannot be reused with another
// noun. The Russian entry has a capital because it opens its sentence there.
constexpr TextRow kWordObtained = {
    "obtained", "obtenues", "ermittelt", "ottenute", "取得されました", "확인되었습니다", "obtenidas", "verkregen",
    "Получено", "获取", "saatu", "získáno", "uzyskano",
};

// The verb word when bObtained is false, with the same agreement and the same Russian capital as
// kWordObtained. In Japanese and Korean the entry is a whole predicate that closes the sentence,
// so the pattern adds only the full stop after it.
constexpr TextRow kWordFound = {
    "found", "trouvées", "gefunden", "trovate", "検出されました", "검색되었습니다", "encontradas", "gevonden",
    "Найдено", "找到", "löydetty", "nalezeno", "znaleziono",
};

// %s: the support text.
constexpr TextRow kUsbProblem = {
    "There is problem in the USB interface.\n%s",
    "Un problème est survenu avec l'interface USB.\n%s",
    "Es liegt ein Problem mit der USB-Schnittstelle vor.\n%s",
    "Si è verificato un problema con l'interfaccia USB.\n%s",
    "USBインターフェースに問題があります。\n%s",
    "USB 인터페이스에 문제가 있습니다.\n%s",
    "Hay un problema en la interfaz USB.\n%s",
    "Er is een probleem met de USB-interface.\n%s",
    "Обнаружена проблема с USB-интерфейсом.\n%s",
    "USB 接口有问题。\n%s",
    "USB-liitännässä on ongelma.\n%s",
    "Došlo k potížím s rozhraním USB.\n%s",
    "Wystąpił problem z interfejsem USB.\n%s",
};

// %s: the display name of the target model.
constexpr TextRow kWrongDevice = {
    "A device other than the %s is recognized. Select the appropriate device.\n",
    "Un appareil autre que le %s a été reconnu. Sélectionnez l'appareil approprié.\n",
    "Es wurde ein anderes Gerät als %s erkannt. Wählen Sie das passende Gerät aus.\n",
    "È stato riconosciuto un dispositivo diverso da %s. Selezionare il dispositivo appropriato.\n",
    "%s以外のデバイスが認識されました。適切なデバイスを選択してください。\n",
    "%s 이외의 장치가 인식되었습니다. 올바른 장치를 선택하십시오.\n",
    "Se ha reconocido un dispositivo distinto de %s. Seleccione el dispositivo adecuado.\n",
    "Er is een ander apparaat dan de %s herkend. Selecteer het juiste apparaat.\n",
    "Распознано устройство, отличное от %s. Выберите подходящее устройство.\n",
    "识别到的设备不是 %s。请选择正确的设备。\n",
    "Tunnistettiin muu laite kuin %s. Valitse oikea laite.\n",
    "Bylo rozpoznáno jiné zařízení než %s. Vyberte správné zařízení.\n",
    "Rozpoznano urządzenie inne niż %s. Wybierz właściwe urządzenie.\n",
};

// The short form of the news that kActivated tells at length with the steps to follow. It has no
// closing stop and no placeholder, so it can stand alone as a line or a heading.
constexpr TextRow kDeviceActivated = {
    "Device activated", "Appareil activé", "Gerät aktiviert", "Dispositivo attivato",
    "デバイスがアクティベートされました", "장치가 활성화됨", "Dispositivo activado", "Apparaat geactiveerd",
    "Устройство активировано", "设备已激活", "Laite aktivoitu", "Zařízení aktivováno", "Urządzenie aktywowane",
};

// %s: the comparative word.
constexpr TextRow kUsbInterfaceCount = {
    "%s USB interface(s)", "%s d'interfaces USB", "%s USB-Schnittstellen", "Interfacce USB in numero %s",
    "USBインターフェースが%s", "%s USB 인터페이스", "%s interfaces USB", "%s USB-interfaces",
    "%s USB-интерфейсов", "USB 接口过%s", "%s USB-liitäntöjä", "%s rozhraní USB", "%s interfejsów USB",
};

// Says that something is wrong with the interfaces without saying in which direction, so unlike
// kUsbInterfaceCount it needs no comparative word and can be shown as picked.
constexpr TextRow kOddUsbInterface = {
    "Odd USB interface(s)", "Interface(s) USB anormale(s)", "Ungewöhnliche USB-Schnittstelle(n)",
    "Interfacce USB anomale", "異常なUSBインターフェース", "비정상적인 USB 인터페이스", "Interfaces USB anómalas",
    "Afwijkende USB-interface(s)", "Нестандартные USB-интерфейсы", "USB 接口异常", "Poikkeavia USB-liitäntöjä",
    "Neobvyklá rozhraní USB", "Nietypowe interfejsy USB",
};

// %s: the groups not read, joined with kListSeparator.
constexpr TextRow kSettingsNotRead = {
    "Could not read from the device: %s. Default values are shown instead.",
    "Lecture impossible depuis l'appareil\u00A0: %s. Les valeurs par défaut sont affichées à la place.",
    "Vom Gerät konnte nicht gelesen werden: %s. Stattdessen werden Standardwerte angezeigt.",
    "Impossibile leggere dal dispositivo: %s. Vengono mostrati i valori predefiniti.",
    "デバイスから読み取れませんでした：%s。初期値を表示しています。",
    "장치에서 읽지 못했습니다: %s. 대신 기본값이 표시됩니다.",
    "No se ha podido leer del dispositivo: %s. Se muestran los valores predeterminados.",
    "Lezen van het apparaat is mislukt: %s. In plaats daarvan worden standaardwaarden getoond.",
    "Не удалось прочитать с устройства: %s. Вместо этого показаны значения по умолчанию.",
    "无法从设备读取：%s。当前显示的是默认值。",
    "Laitteesta ei voitu lukea: %s. Sen sijaan näytetään oletusarvot.",
    "Ze zařízení se nepodařilo načíst: %s. Místo toho se zobrazují výchozí hodnoty.",
    "Nie udało się odczytać z urządzenia: %s. Zamiast tego wyświetlane są wartości domyślne.",
};

// A complete sentence with its stop, for use on its own. The two rows after it say the same
// without a stop, for places that already give part of the context.
constexpr TextRow kVersionNotRead = {
    "The firmware version could not be read from the device.",
    "La version du micrologiciel n'a pas pu être lue depuis l'appareil.",
    "Die Firmware-Version konnte nicht vom Gerät gelesen werden.",
    "Impossibile leggere la versione del firmware dal dispositivo.",
    "デバイスのバージョンを読み取れませんでした。",
    "장치에서 펌웨어 버전을 읽지 못했습니다.",
    "No se ha podido leer la versión del firmware del dispositivo.",
    "De firmwareversie kon niet van het apparaat worden gelezen.",
    "Не удалось прочитать версию прошивки с устройства.",
    "无法从设备读取固件版本。",
    "Laiteohjelmiston versiota ei voitu lukea laitteesta.",
    "Verzi firmwaru se ze zařízení nepodařilo načíst.",
    "Nie udało się odczytać wersji oprogramowania sprzętowego z urządzenia.",
};

// The device header's version line in its place.
constexpr TextRow kHeaderVersionNotRead = {
    "Version could not be read",
    "Impossible de lire la version",
    "Version konnte nicht gelesen werden",
    "Impossibile leggere la versione",
    "バージョンを読み取れませんでした",
    "버전을 읽을 수 없습니다",
    "No se ha podido leer la versión",
    "Versie kon niet worden gelezen",
    "Не удалось прочитать версию",
    "无法读取版本",
    "Versiota ei voitu lukea",
    "Verzi se nepodařilo načíst",
    "Nie udało się odczytać wersji",
};

// The same beside "Current version:" in the offer box, whose caption already
// names the version.
constexpr TextRow kValueVersionNotRead = {
    "Could not be read",
    "Impossible à lire",
    "Konnte nicht gelesen werden",
    "Impossibile da leggere",
    "読み取れませんでした",
    "읽을 수 없습니다",
    "No se ha podido leer",
    "Kon niet worden gelezen",
    "Не удалось прочитать",
    "无法读取",
    "Ei voitu lukea",
    "Nepodařilo se načíst",
    "Nie udało się odczytać",
};

// The group names are inserted after the colon of kSettingsNotRead. In every language the list
// stands behind that colon, so a name needs no form that depends on the sentence; it does need the
// case of a word inside a sentence, hence the small first letter in English.
constexpr TextRow kGroupSettings = {
    "device settings", "réglages de l'appareil", "Geräteeinstellungen", "impostazioni del dispositivo",
    "デバイス設定", "장치 설정", "ajustes del dispositivo", "apparaatinstellingen", "настройки устройства",
    "设备设置", "laiteasetukset", "nastavení zařízení", "ustawienia urządzenia",
};

// The repeated "radio FM" entries (French, Italian, Spanish, Polish) are all needed: an entry is
// found by its place in the row, so dropping one would shift the languages after it.
constexpr TextRow kGroupFmRadio = {
    "FM radio", "radio FM", "UKW-Radio", "radio FM", "FMラジオ", "FM 라디오", "radio FM", "FM-radio",
    "FM-радио", "FM 收音机", "FM-radio", "FM rádio", "radio FM",
};

// One name for all the speed-dial numbers together. A device holds three of them, and the note
// reads the same whether one or all three could not be read.
constexpr TextRow kGroupSpeedDial = {
    "speed-dial numbers", "numéros d'appel rapide", "Kurzwahlnummern", "numeri di selezione rapida",
    "短縮ダイヤル番号", "단축 다이얼 번호", "números de marcación rápida", "snelkiesnummers",
    "номера быстрого набора", "快速拨号号码", "pikavalintanumerot", "čísla rychlé volby",
    "numery szybkiego wybierania",
};

// Japanese and Chinese use their own list comma, which takes no space after it; the other eleven
// languages use a comma and a space. The same mark goes before the last item too, so no word for
// "and" is needed in any language.
constexpr TextRow kListSeparator = {
    ", ", ", ", ", ", ", ", "、", ", ", ", ", ", ", ", ", "、", ", ", ", ", ", ",
};

// Says that nothing was written, in contrast to kWriteBackIncomplete, which leaves open that part
// of the settings arrived. The two must not be swapped, because the user judges from them what the
// device now holds.
constexpr TextRow kSavedForOtherModel = {
    "The saved settings belong to another model and were not written to the device.",
    "Les réglages sauvegardés appartiennent à un autre modèle et n'ont pas été écrits sur l'appareil.",
    "Die gesicherten Einstellungen gehören zu einem anderen Modell und wurden nicht auf das Gerät "
    "geschrieben.",
    "Le impostazioni salvate appartengono a un altro modello e non sono state scritte nel dispositivo.",
    "保存された設定は別のモデルのものであるため、デバイスに書き込まれませんでした。",
    "저장된 설정이 다른 모델의 것이므로 장치에 기록되지 않았습니다.",
    "Los ajustes guardados pertenecen a otro modelo y no se han escrito en el dispositivo.",
    "De opgeslagen instellingen horen bij een ander model en zijn niet naar het apparaat geschreven.",
    "Сохранённые настройки относятся к другой модели и не были записаны в устройство.",
    "保存的设置属于其他型号，未写入设备。",
    "Tallennetut asetukset kuuluvat toiselle mallille, eikä niitä kirjoitettu laitteeseen.",
    "Uložená nastavení patří k jinému modelu a nebyla do zařízení zapsána.",
    "Zachowane ustawienia należą do innego modelu i nie zostały wgrane do urządzenia.",
};

// Worded as "not all" rather than "none": WritePsSettings reports false as soon as a write is
// refused, and by then part of the settings may already be in the device.
constexpr TextRow kWriteBackIncomplete = {
    "Not all saved settings could be written to the device.",
    "Certains réglages sauvegardés n'ont pas pu être écrits sur l'appareil.",
    "Nicht alle gesicherten Einstellungen konnten auf das Gerät geschrieben werden.",
    "Non è stato possibile scrivere nel dispositivo tutte le impostazioni salvate.",
    "保存された設定の一部をデバイスに書き込めませんでした。",
    "저장된 설정 중 일부를 장치에 기록하지 못했습니다.",
    "No se han podido escribir en el dispositivo todos los ajustes guardados.",
    "Niet alle opgeslagen instellingen konden naar het apparaat worden geschreven.",
    "Не все сохранённые настройки удалось записать в устройство.",
    "部分保存的设置未能写入设备。",
    "Kaikkia tallennettuja asetuksia ei voitu kirjoittaa laitteeseen.",
    "Ne všechna uložená nastavení se podařilo zapsat do zařízení.",
    "Nie wszystkie zachowane ustawienia udało się wgrać do urządzenia.",
};

// Names the system as the obstacle and offers no remedy, whereas kDeviceSilent asks the user to
// restart the device. It has no closing stop in any language, so the code that places it has to
// supply the punctuation it needs.
constexpr TextRow kDeviceNotReadable = {
    "The device was found but cannot be read on this system",
    "L'appareil a été trouvé mais ne peut pas être lu sur ce système",
    "Das Gerät wurde gefunden, kann auf diesem System aber nicht gelesen werden",
    "Il dispositivo è stato trovato ma non può essere letto su questo sistema",
    "デバイスは見つかりましたが、このシステムでは読み取れません",
    "장치를 찾았지만 이 시스템에서는 읽을 수 없습니다",
    "Se ha encontrado el dispositivo, pero no se puede leer en este sistema",
    "Het apparaat is gevonden, maar kan op dit systeem niet worden gelezen",
    "Устройство найдено, но его не удаётся прочитать в этой системе",
    "已找到设备，但无法在此系统上读取",
    "Laite löytyi, mutta sitä ei voi lukea tässä järjestelmässä",
    "Zařízení bylo nalezeno, ale v tomto systému je nelze přečíst",
    "Urządzenie zostało znalezione, ale nie można go odczytać w tym systemie",
};

// For a device that is present but silent. The order of the advice matters to the user: off, on,
// then connect again. Unlike kDeviceNotReadable it is made of full sentences with their stops, so
// nothing should be added behind it.
constexpr TextRow kDeviceSilent = {
    "The device was found but does not answer. Switch it off and on, then connect it again.",
    "L'appareil a été trouvé mais ne répond pas. Éteignez-le et rallumez-le, puis reconnectez-le.",
    "Das Gerät wurde gefunden, antwortet aber nicht. Schalten Sie es aus und wieder ein, und schließen Sie es "
    "dann erneut an.",
    "Il dispositivo è stato trovato ma non risponde. Spegnerlo e riaccenderlo, quindi ricollegarlo.",
    "デバイスは見つかりましたが、応答しません。電源を切って入れ直してから、もう一度接続してください。",
    "장치를 찾았지만 응답하지 않습니다. 전원을 껐다가 다시 켠 후 다시 연결하십시오.",
    "Se ha encontrado el dispositivo, pero no responde. Apáguelo y vuelva a encenderlo, y después conéctelo de "
    "nuevo.",
    "Het apparaat is gevonden, maar reageert niet. Zet het uit en weer aan, en sluit het daarna opnieuw aan.",
    "Устройство найдено, но не отвечает. Выключите и снова включите его, затем подключите заново.",
    "已找到设备，但设备没有响应。请关闭设备并重新打开，然后重新连接。",
    "Laite löytyi, mutta se ei vastaa. Sammuta laite, käynnistä se uudelleen ja liitä se sitten takaisin.",
    "Zařízení bylo nalezeno, ale neodpovídá. Vypněte je, znovu zapněte a poté je opět připojte.",
    "Urządzenie zostało znalezione, ale nie odpowiada. Wyłącz je i włącz ponownie, a następnie podłącz je jeszcze "
    "raz.",
};

// The opposite of kDeviceActivated, and like it without a closing stop or a placeholder. It gives
// no reason for the failure; a caller that knows one has to add it.
constexpr TextRow kActivationFailed = {
    "The device could not be activated", "L'appareil n'a pas pu être activé",
    "Das Gerät konnte nicht aktiviert werden", "Impossibile attivare il dispositivo",
    "デバイスをアクティベートできませんでした", "장치를 활성화하지 못했습니다", "No se ha podido activar el dispositivo",
    "Het apparaat kon niet worden geactiveerd", "Не удалось активировать устройство", "无法激活设备",
    "Laitetta ei voitu aktivoida", "Zařízení se nepodařilo aktivovat", "Nie udało się aktywować urządzenia",
};

// Another unit of the recognised device's model is connected, and nothing
// (no address the unit tells) shows which of them is the unit: nothing is
// written to either. The reason after a failure's heading.
constexpr TextRow kUnitNotTold = {
    "Another device of this model is connected and cannot be told apart from the recognized device. Disconnect "
    "the other device and try again",
    "Un autre appareil de ce modèle est connecté et ne peut pas être distingué de l'appareil reconnu. Déconnectez "
    "l'autre appareil et réessayez",
    "Ein anderes Gerät dieses Modells ist angeschlossen und kann nicht vom erkannten Gerät unterschieden werden. "
    "Trennen Sie das andere Gerät und versuchen Sie es erneut",
    "È collegato un altro dispositivo di questo modello, che non può essere distinto dal dispositivo riconosciuto. "
    "Scollegare l'altro dispositivo e riprovare",
    "このモデルの別のデバイスが接続されていて、認識されたデバイスと区別できません。もう一方のデバイスの接続を外してから、やり直してください",
    "이 모델의 다른 장치가 연결되어 있어 인식된 장치와 구별할 수 없습니다. 다른 장치의 연결을 끊은 후 다시 시도하십시오",
    "Hay otro dispositivo de este modelo conectado que no se puede distinguir del dispositivo reconocido. "
    "Desconecte el otro dispositivo e inténtelo de nuevo",
    "Er is een ander apparaat van dit model aangesloten dat niet van het herkende apparaat te onderscheiden is. "
    "Koppel het andere apparaat los en probeer het nogmaals",
    "Подключено другое устройство этой модели, и его нельзя отличить от распознанного устройства. Отключите "
    "другое устройство и повторите попытку",
    "已连接同一型号的另一台设备，无法将其与已识别的设备区分开。请断开另一台设备后再试一次",
    "Toinen tämän mallin laite on liitetty, eikä sitä voi erottaa tunnistetusta laitteesta. Irrota toinen laite "
    "ja yritä uudelleen",
    "Je připojeno jiné zařízení tohoto modelu, které nelze odlišit od rozpoznaného zařízení. Odpojte druhé "
    "zařízení a zkuste to znovu",
    "Podłączono inne urządzenie tego modelu, którego nie można odróżnić od rozpoznanego urządzenia. Odłącz drugie "
    "urządzenie i spróbuj jeszcze raz",
};

// The recognised unit, at the place where the act left it, tells no
// address (as in its update mode), and another unit of its model that
// tells its own is connected: nothing is written to either. Switched off
// and on, the unit tells its address again; or the other leaves the bus.
// The reason after a failure's heading.
constexpr TextRow kUnitUntoldBesideOther = {
    "The recognized device does not identify itself in its update mode, and another device of this model is "
    "connected. Switch the recognized device off and on, or disconnect the other device, and try again",
    "L'appareil reconnu ne s'identifie pas en mode de mise à jour, et un autre appareil de ce modèle est connecté. "
    "Éteignez puis rallumez l'appareil reconnu, ou déconnectez l'autre appareil, puis réessayez",
    "Das erkannte Gerät gibt sich im Update-Modus nicht zu erkennen, und ein anderes Gerät dieses Modells ist "
    "angeschlossen. Schalten Sie das erkannte Gerät aus und wieder ein oder trennen Sie das andere Gerät, und "
    "versuchen Sie es erneut",
    "Il dispositivo riconosciuto non si identifica in modalità di aggiornamento ed è collegato un altro dispositivo "
    "di questo modello. Spegnere e riaccendere il dispositivo riconosciuto, oppure scollegare l'altro dispositivo, "
    "quindi riprovare",
    "認識されたデバイスは更新モードでは自身を識別できず、このモデルの別のデバイスも接続されています。認識されたデバイスの電源を切って入れ直すか、もう一方のデバイスの接続を外してから、やり直してください",
    "인식된 장치가 업데이트 모드에서 자신을 식별하지 않으며 이 모델의 다른 장치가 연결되어 있습니다. 인식된 장치의 전원을 "
    "껐다가 켜거나 다른 장치의 연결을 끊은 후 다시 시도하십시오",
    "El dispositivo reconocido no se identifica en el modo de actualización y hay otro dispositivo de este modelo "
    "conectado. Apague y encienda el dispositivo reconocido, o desconecte el otro dispositivo, e inténtelo de nuevo",
    "Het herkende apparaat maakt zich in de updatemodus niet bekend en er is een ander apparaat van dit model "
    "aangesloten. Zet het herkende apparaat uit en weer aan, of koppel het andere apparaat los, en probeer het "
    "nogmaals",
    "Распознанное устройство в режиме обновления не сообщает, какое оно, и подключено другое устройство этой "
    "модели. Выключите и снова включите распознанное устройство или отключите другое устройство и повторите попытку",
    "已识别的设备在更新模式下无法表明自身身份，且已连接同一型号的另一台设备。请关闭已识别的设备再打开，或断开另一台设备，然后再试一次",
    "Tunnistettu laite ei tunnista itseään päivitystilassa, ja toinen tämän mallin laite on liitetty. Sammuta ja "
    "käynnistä tunnistettu laite tai irrota toinen laite ja yritä uudelleen",
    "Rozpoznané zařízení se v režimu aktualizace neidentifikuje a je připojeno jiné zařízení tohoto modelu. Vypněte "
    "a zapněte rozpoznané zařízení nebo odpojte druhé zařízení a zkuste to znovu",
    "Rozpoznane urządzenie nie identyfikuje się w trybie aktualizacji, a podłączono inne urządzenie tego modelu. "
    "Wyłącz i włącz rozpoznane urządzenie albo odłącz drugie urządzenie, a następnie spróbuj jeszcze raz",
};

// The heading of what the identification after a settings write met when
// it did not recognise the unit again (below the save, which stands).
constexpr TextRow kNotRecognisedAgain = {
    "The device could not be recognized again",
    "L'appareil n'a pas pu être reconnu à nouveau",
    "Das Gerät konnte nicht erneut erkannt werden",
    "Non è stato possibile riconoscere di nuovo il dispositivo",
    "デバイスを再度認識できませんでした",
    "장치를 다시 인식하지 못했습니다",
    "No se ha podido volver a reconocer el dispositivo",
    "Het apparaat kon niet opnieuw worden herkend",
    "Не удалось повторно распознать устройство",
    "无法再次识别设备",
    "Laitetta ei voitu tunnistaa uudelleen",
    "Zařízení se nepodařilo znovu rozpoznat",
    "Nie udało się ponownie rozpoznać urządzenia",
};

// What that identification met where another unit of the model answered.
constexpr TextRow kOtherUnitConnected = {
    "Another device of this model is connected",
    "Un autre appareil de ce modèle est connecté",
    "Ein anderes Gerät dieses Modells ist angeschlossen",
    "È collegato un altro dispositivo di questo modello",
    "このモデルの別のデバイスが接続されています",
    "이 모델의 다른 장치가 연결되어 있습니다",
    "Hay otro dispositivo de este modelo conectado",
    "Er is een ander apparaat van dit model aangesloten",
    "Подключено другое устройство этой модели",
    "已连接同一型号的另一台设备",
    "Toinen tämän mallin laite on liitetty",
    "Je připojeno jiné zařízení tohoto modelu",
    "Podłączono inne urządzenie tego modelu",
};

// The data folder (on a network share) did not answer for the record of
// settings an update changed on a unit, to be put back, within the wait:
// it was not read, or not removed where its firmware moved. Said below the
// line of the identification, or of the update that ended.
constexpr TextRow kRecordsNotReached = {
    "The data folder did not answer: the list of settings to put back on the device is read again when the "
    "device is next recognized.",
    "Le dossier de données n'a pas répondu\u00A0: la liste des réglages à rétablir sur l'appareil sera relue à "
    "la prochaine reconnaissance de l'appareil.",
    "Der Datenordner hat nicht geantwortet: Die Liste der Einstellungen, die am Gerät zurückzusetzen sind, wird "
    "erneut gelesen, sobald das Gerät das nächste Mal erkannt wird.",
    "La cartella dei dati non ha risposto: l'elenco delle impostazioni da ripristinare sul dispositivo verrà "
    "riletto al prossimo riconoscimento del dispositivo.",
    "データフォルダーが応答しませんでした。デバイスで元に戻す設定の一覧は、次にデバイスを認識したときに読み直されます。",
    "데이터 폴더가 응답하지 않았습니다. 장치에서 되돌릴 설정 목록은 다음에 장치를 인식할 때 다시 읽습니다.",
    "La carpeta de datos no ha respondido: la lista de ajustes que se deben restablecer en el dispositivo se "
    "volverá a leer la próxima vez que se reconozca el dispositivo.",
    "De gegevensmap reageerde niet: de lijst met instellingen die op het apparaat moeten worden teruggezet, wordt "
    "opnieuw gelezen wanneer het apparaat opnieuw wordt herkend.",
    "Папка данных не ответила: список настроек, которые нужно вернуть в устройстве, будет прочитан снова при "
    "следующем распознавании устройства.",
    "数据文件夹没有响应。需要在设备上恢复的设置列表将在下次识别设备时重新读取。",
    "Datakansio ei vastannut: laitteeseen palautettavien asetusten luettelo luetaan uudelleen, kun laite "
    "tunnistetaan seuraavan kerran.",
    "Složka dat neodpověděla: seznam nastavení, která se mají v zařízení vrátit, se znovu načte při příštím "
    "rozpoznání zařízení.",
    "Folder danych nie odpowiedział: lista ustawień do przywrócenia w urządzeniu zostanie ponownie odczytana przy "
    "następnym rozpoznaniu urządzenia.",
};

// Every text exists in all 13 languages.
static_assert(AllRowsComplete(kNextStep,
                              kConnectStep1,
                              kStep1Unplug,
                              kStep1Bluetooth,
                              kStep2,
                              kStep3,
                              kActivated,
                              kSupportMail,
                              kInterfaceCount,
                              kWordLess,
                              kWordMore,
                              kWordObtained,
                              kWordFound,
                              kUsbProblem,
                              kWrongDevice,
                              kDeviceActivated,
                              kUsbInterfaceCount,
                              kOddUsbInterface,
                              kSettingsNotRead,
                              kVersionNotRead,
                              kHeaderVersionNotRead,
                              kValueVersionNotRead,
                              kGroupSettings,
                              kGroupFmRadio,
                              kGroupSpeedDial,
                              kListSeparator,
                              kSavedForOtherModel,
                              kWriteBackIncomplete,
                              kDeviceNotReadable,
                              kDeviceSilent,
                              kActivationFailed,
                              kUnitNotTold,
                              kUnitUntoldBesideOther,
                              kNotRecognisedAgain,
                              kOtherUnitConnected,
                              kRecordsNotReached));

// The rows once more, as pointers, for code that has to walk over them at run time. The list is
// kept by hand beside the static_assert: a new row belongs in both. One left out here still
// compiles and is simply not seen through RecognitionTextRows, and one left out of the
// static_assert is not checked for a missing language. The rows are constants with static storage,
// so the pointers stay valid as long as the program runs.
const TextRow* const kAllRows[] = {
    &kNextStep,      &kConnectStep1,       &kStep1Unplug,         &kStep1Bluetooth,   &kStep2,
    &kStep3,         &kActivated,          &kSupportMail,         &kInterfaceCount,   &kWordLess,
    &kWordMore,      &kWordObtained,       &kWordFound,           &kUsbProblem,       &kWrongDevice,
    &kDeviceActivated, &kUsbInterfaceCount, &kOddUsbInterface,    &kSettingsNotRead,  &kVersionNotRead,
    &kHeaderVersionNotRead, &kValueVersionNotRead, &kGroupSettings,
    &kGroupFmRadio,  &kGroupSpeedDial,     &kListSeparator,       &kSavedForOtherModel, &kWriteBackIncomplete,
    &kDeviceNotReadable, &kDeviceSilent, &kActivationFailed, &kUnitNotTold, &kUnitUntoldBesideOther,
    &kNotRecognisedAgain, &kOtherUnitConnected, &kRecordsNotReached,
};

// Gives the text as a std::string of its own, so that callers can join picked texts with + and
// return them without regard to the row they came from. Placeholders are left as they are; filling
// them is up to the caller.
std::string Pick(const TextRow& row, int nLanguage) { return PickText(row, nLanguage); }

// Sorts a result into shortage or not. RR_TOO_FEW_DEVICES and RR_DFU_LIST_SHORT give true;
// RR_TOO_MANY_DEVICES and RR_DFU_LIST_LONG give false, but so does every other result. The answer
// therefore means "more" only if the caller has a result for which IsCountResult holds.
bool IsShortOfDevices(int nResult) { return nResult == RR_TOO_FEW_DEVICES || nResult == RR_DFU_LIST_SHORT; }

// Languages whose interface-count sentence names the verb word first.
bool VerbFirst(int nLanguage) {
  // The number goes through UiLanguageIndex first, so the comparison below is made with an index
  // and not with the raw argument.
  const int l = UiLanguageIndex(nLanguage);
  // Has to match the kInterfaceCount entries. If a translation is reworded so that its verb word
  // comes first, or no longer does, its language must be added or removed here; otherwise the two
  // words change places in the sentence, and nothing reports it because both are plain %s.
  return l == LANG_RUSSIAN || l == LANG_CHINESE;
}

}  // namespace

// Built from the same address constant that SupportMailText shows, so the link and the visible
// address cannot drift apart. The prefix is made a std::string first so that + joins texts.
std::string SupportMailLink() { return std::string("mailto:") + kSupportMailAddress; }

// The last line of a set of instructions. The number is a parameter because the sets differ in
// length: ConnectStepsText ends with step 2 and ConnectStepsText4 with step 4.
std::string NextStepText(int nStep, int nLanguage) {
  // The pattern supplies the brackets and the " >", so the caption must come without them: step 2
  // with the caption "Next" gives "2. Press the [Next >] button." The number stands before the
  // caption in all the translations, so one argument order serves them all.
  return FormatText(Pick(kNextStep, nLanguage), {IntText(nStep), GetStrNext(nLanguage)});
}

// The two-step instructions: connect the product, then press the button. The 2 passed here
// continues the "1." written in kConnectStep1, so a step put between them would need the number
// raised.
std::string ConnectStepsText(int nLanguage) { return Pick(kConnectStep1, nLanguage) + NextStepText(2, nLanguage); }

// The four-step instructions, also the text meant for the %s of kActivated. Only the first step
// depends on nInstructionMode; any value other than 0 counts as the cable case.
std::string ConnectStepsText4(int nInstructionMode, int nLanguage) {
  // Steps 1 to 3 carry their numbers in the rows and only the 4 is passed in, so the order of
  // these four parts is fixed by the texts. Steps 2 and 3 are formatted separately, each with a
  // single company name, which keeps either one free to change its wording. Each part brings its
  // own line ends, so nothing is put between them; step 3 ends with one line break more than the
  // others, which sets the button step apart.
  return Pick(nInstructionMode != 0 ? kStep1Unplug : kStep1Bluetooth, nLanguage) +
         FormatText(Pick(kStep2, nLanguage), {kMakerCompanyName}) +
         FormatText(Pick(kStep3, nLanguage), {kMakerCompanyName}) + NextStepText(4, nLanguage);
}

// Returns the pattern with its %s still in it. The caller has to format it with the connection
// steps, such as those of ConnectStepsText4; shown as it is, the user would see a bare "%s" at the
// end.
std::string ActivatedText(int nLanguage) { return Pick(kActivated, nLanguage); }

// The closing advice of the longer failure texts. InterfaceCountText and UsbProblemText take it in
// as a finished argument, so a change here shows in both. It ends with a line break of its own.
std::string SupportMailText(int nLanguage) {
  // The address comes before the menu name in all the translations, so this text needs no order by
  // language such as InterfaceCountText has. The menu name is fetched in the same language, so
  // that the text names the item as the user sees it.
  return FormatText(Pick(kSupportMail, nLanguage), {kSupportMailAddress, GetStrDiagnosticLogMenu(nLanguage)});
}

// The long text for a wrong number of interfaces. nResult chooses only the comparative and
// bObtained only the verb, so the two are independent. Example in English with bObtained false and
// RR_TOO_FEW_DEVICES: "USB interface(s) less than expected is(are) found." and, on the next line,
// the support text. It should be called only with a result for which IsCountResult holds.
std::string InterfaceCountText(bool bObtained, int nResult, int nLanguage) {
  // RR_TOO_FEW_DEVICES and RR_DFU_LIST_SHORT give "less"; what remains falls to "more" without a
  // further test.
  const std::string comparative = Pick(IsShortOfDevices(nResult) ? kWordLess : kWordMore, nLanguage);
  const std::string verb = Pick(bObtained ? kWordObtained : kWordFound, nLanguage);
  // Finished before it goes into the outer pattern: its own two placeholders are filled here, so
  // the outer call has to provide for three arguments only.
  const std::string mail = SupportMailText(nLanguage);
  const std::string pattern = Pick(kInterfaceCount, nLanguage);
  // The placeholders are filled in the order they are written, so these languages get the verb
  // first. In Russian a shortage found then begins "Найдено меньше USB-интерфейсов"; with the
  // usual order the two words would be exchanged. The support text is last in every translation
  // and stays third in both calls.
  if (VerbFirst(nLanguage)) return FormatText(pattern, {verb, comparative, mail});
  return FormatText(pattern, {comparative, verb, mail});
}

// The general form for trouble with the interface. It takes no result and names neither a shortage
// nor a surplus, so it also suits a case for which InterfaceCountText would have to claim one of
// them.
std::string UsbProblemText(int nLanguage) {
  return FormatText(Pick(kUsbProblem, nLanguage), {SupportMailText(nLanguage)});
}

// Returns the pattern, not a finished text: its %s stands for the display name of the target
// model, which this function is not given. The caller must fill it before showing it.
std::string WrongDeviceText(int nLanguage) { return Pick(kWrongDevice, nLanguage); }

// Text for an unprogrammed device that has just been given its USB identity (RR_ACTIVATED). It
// does not tell the user to connect the device again; that comes with ActivatedText.
std::string GetStrDeviceActivated(int nLanguage) { return Pick(kDeviceActivated, nLanguage); }

// The short form of InterfaceCountText, without the verb and the support text. RR_DFU_LIST_LONG in
// English gives "more USB interface(s)", which becomes "More USB interface(s)". In Japanese,
// Italian and Chinese the comparative comes last, so the text already begins with its capital or
// with "USB". It needs a result for which IsCountResult holds, for the same reason as the long
// form.
std::string GetStrUsbInterfaceCount(int nResult, int nLanguage) {
  // The comparative word may start the sentence.
  return WithCapitalFirst(FormatText(Pick(kUsbInterfaceCount, nLanguage),
                                     {Pick(IsShortOfDevices(nResult) ? kWordLess : kWordMore, nLanguage)}));
}

// Puts a heading, such as what failed, before the short count text and has JoinSentences combine
// them by the rules of the language. The count text has no closing stop of its own, so it should
// not be appended to a heading by hand.
std::string CountFailureText(std::string_view heading, int nResult, int nLanguage) {
  // True for the two results that come from the list of the DFU engine, false for those that come
  // from counting the present devices. The count text itself does not show this:
  // RR_TOO_FEW_DEVICES and RR_DFU_LIST_SHORT both read "Less USB interface(s)".
  const bool bDeviceList = nResult == RR_DFU_LIST_SHORT || nResult == RR_DFU_LIST_LONG;
  // The added code is thus the only thing in the finished text that tells the two sources apart,
  // for someone who is sent the message. For a count of present devices the last argument is empty
  // and no code is given.
  return JoinSentences(heading, GetStrUsbInterfaceCount(nResult, nLanguage), nLanguage,
                       bDeviceList ? SetApartCodes("[2]", nLanguage) : std::string());
}

// Unlike GetStrUsbInterfaceCount it takes no result, because the text gives no direction. It suits
// a finding that is neither too few nor too many.
std::string GetStrOddUsbInterface(int nLanguage) { return Pick(kOddUsbInterface, nLanguage); }

// Names the groups of settings whose shown values are fallbacks. nUnreadSettings holds kUnread*
// bits, as UnreadSettingsOf gives them. With the bits for the configuration and the FM radio set,
// English gives "Could not read from the device: device settings, FM radio. Default values are
// shown instead." The result is empty when there is nothing to tell, so the caller can test for
// that instead of looking at the bits.
std::string GetStrSettingsNotRead(int nUnreadSettings, int nLanguage) {
  // Collects the names in the order of the tests below, not in the order in which the reads
  // failed, so the same bits always give the same text.
  std::string groups;
  auto add = [&](const TextRow& row) {
    // The separator goes before a name and only if one is already there, so there is none at the
    // start or the end and a single group stands alone. This relies on no group name being empty,
    // which the completeness check of the rows covers.
    if (!groups.empty()) groups += Pick(kListSeparator, nLanguage);
    groups += Pick(row, nLanguage);
  };
  // Each test adds its group at most once, however many bits of its mask are set. A new group of
  // settings needs a bit, a name row and a test here; until it has the test, its bit leaves no
  // trace in the text.
  if (nUnreadSettings & kUnreadConfiguration) add(kGroupSettings);
  if (nUnreadSettings & kUnreadFmRadio) add(kGroupFmRadio);
  // One shared bit is enough to name the group, so a single unread number is reported in the same
  // words as all of them.
  if (nUnreadSettings & kUnreadSpeedDialAll) add(kGroupSpeedDial);
  // Reached with no bits set, and also when the only bits set belong to none of the three groups.
  // Without this return the sentence would have a gap after its colon and claim defaults that are
  // not shown.
  if (groups.empty()) return std::string();
  // Formatted once, after the list is complete, because the pattern has a single place for all the
  // names.
  return FormatText(Pick(kSettingsNotRead, nLanguage), {groups});
}

// The form to use where nothing nearby mentions the version: it names both the firmware version
// and the device, and ends with a stop.
std::string GetStrVersionNotRead(int nLanguage) { return Pick(kVersionNotRead, nLanguage); }

// Takes the place of the version line in the device header, so it still says "version" but has no
// stop and leaves the device out.
std::string GetStrHeaderVersionNotRead(int nLanguage) { return Pick(kHeaderVersionNotRead, nLanguage); }

// Stands as a value behind a caption that already names the version. Used anywhere else it would
// not say what could not be read, so it is not a substitute for the two texts above.
std::string GetStrValueVersionNotRead(int nLanguage) { return Pick(kValueVersionNotRead, nLanguage); }

// For settings held back because their model differs from that of the device. It states that
// nothing was written, so it may be shown only when no write was tried.
std::string GetStrSavedForOtherModel(int nLanguage) { return Pick(kSavedForOtherModel, nLanguage); }

// For a write-back that was tried and did not complete. The text does not name the settings
// concerned; the refused keys are found in the FailedWrites of the store.
std::string GetStrWriteBackIncomplete(int nLanguage) { return Pick(kWriteBackIncomplete, nLanguage); }
// The text promises that the list is read again at the next recognition, so it fits only where the
// record is still kept for that reading. It is complete with its stop and can be placed on a line
// of its own.
std::string GetStrRecordsNotReached(int nLanguage) { return Pick(kRecordsNotReached, nLanguage); }

// Comes without a closing stop, while GetStrDeviceSilent below ends with one; code that may show
// either has to allow for both.
std::string GetStrDeviceNotReadable(int nLanguage) { return Pick(kDeviceNotReadable, nLanguage); }
// The text already contains the remedy, so no further instruction has to follow it.
std::string GetStrDeviceSilent(int nLanguage) { return Pick(kDeviceSilent, nLanguage); }

// Here the only way out offered is to disconnect the other device. The last sentence is left
// without a stop, so the text has to be joined to what surrounds it rather than simply put in
// front of more text.
std::string GetStrUnitNotTold(int nLanguage) { return Pick(kUnitNotTold, nLanguage); }
// Offers one way out more than GetStrUnitNotTold: switching the recognized device off and on. That
// helps only when it is silent about itself because of its update mode, so the two texts must not
// be exchanged.
std::string GetStrUnitUntoldBesideOther(int nLanguage) { return Pick(kUnitUntoldBesideOther, nLanguage); }

// A heading that gives no reason. It has no stop because the reason comes after it, for example
// the text of GetStrOtherUnitConnected.
std::string GetStrNotRecognisedAgain(int nLanguage) { return Pick(kNotRecognisedAgain, nLanguage); }

// Only states the finding and asks for nothing, unlike GetStrUnitNotTold, which goes on to tell
// the user what to disconnect.
std::string GetStrOtherUnitConnected(int nLanguage) { return Pick(kOtherUnitConnected, nLanguage); }

// Says only that the activation failed. Connection steps do not belong after it, as they do after
// ActivatedText.
std::string GetStrActivationFailed(int nLanguage) { return Pick(kActivationFailed, nLanguage); }

// A view of the static list, not a copy: it stays valid for the whole run and follows the order of
// kAllRows. Code that walks over it must expect more than whole sentences, since the list also
// holds patterns with placeholders, single words such as kWordLess and the list separator.
std::span<const TextRow* const> RecognitionTextRows() { return kAllRows; }
