/*
 * Holds the texts of the firmware update page as constant rows with one entry per language, and
 * hands them out as strings for a language number. A GetStr function normally just passes its row
 * to GetText; GetStrPackageFilter also fills in a placeholder, and GetStrCurrentVersionCaption
 * trims the end of another text. The rows are checked for completeness at compile time and
 * gathered in kAllRows, which UpdatePageTextRows exposes to code that walks through them. Nothing
 * here changes at run time, so the functions can be called in any order.
 */
#include "firmware/UpdatePageTexts.h"

#include "firmware/UpdatePaths.h"
#include "text/Format.h"
#include "text/Language.h"

// Columns: English, French, German, Italian, Japanese, Korean, Spanish,
// Dutch, Russian, Chinese, Finnish, Czech, Polish. Button words in brackets
// are the captions of the page's buttons in the same language.
namespace {

// The entries are found by position alone, here and in the rows below. A translation put in the
// wrong place still compiles and is shown to users of another language, so keep to the column
// order given above.
constexpr TextRow kBrowse = {
    "Browse...",
    "Parcourir...",
    "Durchsuchen...",
    "Sfoglia...",
    "参照...",
    "찾아보기...",
    "Examinar...",
    "Bladeren...",
    "Обзор...",
    "浏览...",
    "Selaa...",
    "Procházet...",
    "Przeglądaj...",
};

// Italian keeps the English word.
constexpr TextRow kDownload = {
    "Download...",
    "Télécharger...",
    "Herunterladen...",
    "Download...",
    "ダウンロード...",
    "다운로드...",
    "Descargar...",
    "Downloaden...",
    "Загрузить...",
    "下载...",
    "Lataa...",
    "Stáhnout...",
    "Pobierz...",
};

// A bare heading without colon or full stop in all columns. Punctuation wanted around it has to
// come from the caller.
constexpr TextRow kFirmwareToUpdate = {
    "Firmware To Update",
    "Micrologiciel pour la mise à jour",
    "Firmware für das Update",
    "Firmware per l'aggiornamento",
    "更新するファームウェア",
    "업데이트할 펌웨어",
    "Firmware para la actualización",
    "Firmware voor de update",
    "Прошивка для обновления",
    "要更新的固件",
    "Päivitettävä laiteohjelmisto",
    "Firmware k aktualizaci",
    "Oprogramowanie sprzętowe do aktualizacji",
};

// Has neither a colon nor a "v", unlike kCurrentVersion and kNewVersion. FormatLatestVersionLabel
// adds the language's separator and the "v" itself, so putting them here would show them twice.
constexpr TextRow kLatestVersion = {
    "Latest Version",
    "Dernière version",
    "Neueste Version",
    "Ultima versione",
    "最新バージョン",
    "최신 버전",
    "Última versión",
    "Nieuwste versie",
    "Последняя версия",
    "最新版本",
    "Uusin versio",
    "Nejnovější verze",
    "Najnowsza wersja",
};

// The literals of one language are joined by the compiler, and only the comma after the last step
// ends the entry. A comma lost there would merge two languages and move the later ones up a
// column. Lines are broken by hand, with four spaces to set continued lines under the text of
// their step, and the last step has no line break. The bracketed download word is the caption from
// kDownload in capitals, without its dots, which is why Italian says [DOWNLOAD] too. Change both
// together.
constexpr TextRow kVoicePromptSteps = {
    "1. To change the language of the voice prompt, click on the drop down\n"
    "    menu to select your desired voice prompt language.\n"
    "2. Press [DOWNLOAD] to download the firmware for your desired voice\n"
    "    prompt language to your computer.\n"
    "3. Press [UPDATE] to proceed with the firmware update.",

    "1. Pour changer la langue des annonces vocales, cliquez sur le menu\n"
    "    déroulant et sélectionnez la langue souhaitée.\n"
    "2. Appuyez sur [TÉLÉCHARGER] pour télécharger sur votre ordinateur le\n"
    "    micrologiciel dans la langue d'annonces vocales souhaitée.\n"
    "3. Appuyez sur [METTRE À JOUR] pour mettre à jour le micrologiciel.",

    "1. Um die Sprache der Sprachansagen zu ändern, klicken Sie auf das\n"
    "    Dropdown-Menü und wählen Sie die gewünschte Sprache aus.\n"
    "2. Drücken Sie [HERUNTERLADEN], um die Firmware mit den gewünschten\n"
    "    Sprachansagen auf Ihren Computer herunterzuladen.\n"
    "3. Drücken Sie [UPDATE], um das Firmware-Update durchzuführen.",

    "1. Per cambiare la lingua dei messaggi vocali, fare clic sul menu\n"
    "    a discesa e selezionare la lingua desiderata.\n"
    "2. Premere [DOWNLOAD] per scaricare sul computer il firmware con i\n"
    "    messaggi vocali nella lingua desiderata.\n"
    "3. Premere [AGGIORNA] per procedere con l'aggiornamento del firmware.",

    "1. 音声プロンプトの言語を変更するには、ドロップダウンメニューを\n"
    "    クリックして希望の言語を選択してください。\n"
    "2. [ダウンロード]を押して、希望する音声プロンプト言語の\n"
    "    ファームウェアをコンピューターにダウンロードしてください。\n"
    "3. [更新]を押してファームウェアの更新を開始してください。",

    "1. 음성 안내 언어를 변경하려면 드롭다운 메뉴를 클릭하여\n"
    "    원하는 음성 안내 언어를 선택하십시오.\n"
    "2. [다운로드]를 눌러 원하는 음성 안내 언어의 펌웨어를\n"
    "    컴퓨터에 다운로드하십시오.\n"
    "3. [업데이트]를 눌러 펌웨어 업데이트를 진행하십시오.",

    "1. Para cambiar el idioma de los avisos de voz, haga clic en el menú\n"
    "    desplegable y seleccione el idioma que desee.\n"
    "2. Pulse [DESCARGAR] para descargar en su ordenador el firmware con\n"
    "    los avisos de voz en el idioma deseado.\n"
    "3. Pulse [ACTUALIZAR] para continuar con la actualización del firmware.",

    "1. Om de taal van de gesproken meldingen te wijzigen, klikt u op het\n"
    "    vervolgkeuzemenu en selecteert u de gewenste taal.\n"
    "2. Druk op [DOWNLOADEN] om de firmware met gesproken meldingen in de\n"
    "    gewenste taal naar uw computer te downloaden.\n"
    "3. Druk op [BIJWERKEN] om de firmware-update uit te voeren.",

    "1. Чтобы изменить язык голосовых подсказок, откройте\n"
    "    раскрывающийся список и выберите нужный язык.\n"
    "2. Нажмите [ЗАГРУЗИТЬ], чтобы загрузить на компьютер прошивку\n"
    "    с голосовыми подсказками на нужном языке.\n"
    "3. Нажмите [ОБНОВИТЬ], чтобы начать обновление прошивки.",

    "1. 要更改语音提示的语言，请单击下拉菜单，\n"
    "    选择所需的语音提示语言。\n"
    "2. 按 [下载] 将所需语音提示语言的固件下载到\n"
    "    您的计算机。\n"
    "3. 按 [更新] 开始更新固件。",

    "1. Voit vaihtaa äänikehotteiden kielen napsauttamalla avattavaa\n"
    "    valikkoa ja valitsemalla haluamasi kielen.\n"
    "2. Paina [LATAA] ladataksesi haluamasi äänikehotekielen\n"
    "    laiteohjelmiston tietokoneellesi.\n"
    "3. Paina [PÄIVITÄ] jatkaaksesi laiteohjelmiston päivitystä.",

    "1. Chcete-li změnit jazyk hlasových výzev, klikněte na rozevírací\n"
    "    nabídku a vyberte požadovaný jazyk.\n"
    "2. Stisknutím [STÁHNOUT] stáhnete do počítače firmware s hlasovými\n"
    "    výzvami v požadovaném jazyce.\n"
    "3. Stisknutím [AKTUALIZOVAT] zahájíte aktualizaci firmwaru.",

    "1. Aby zmienić język komunikatów głosowych, kliknij menu rozwijane\n"
    "    i wybierz żądany język.\n"
    "2. Naciśnij [POBIERZ], aby pobrać na komputer oprogramowanie sprzętowe\n"
    "    z komunikatami głosowymi w wybranym języku.\n"
    "3. Naciśnij [AKTUALIZUJ], aby zaktualizować oprogramowanie sprzętowe.",
};

// %s: the file patterns, space-separated. The patterns stand in ASCII
// parentheses at the end in every language: the file dialogs read them there.
constexpr TextRow kFileFilter = {
    "Firmware Files (%s)",
    "Fichiers de micrologiciel (%s)",
    "Firmware-Dateien (%s)",
    "File del firmware (%s)",
    "ファームウェアファイル (%s)",
    "펌웨어 파일 (%s)",
    "Archivos de firmware (%s)",
    "Firmwarebestanden (%s)",
    "Файлы прошивки (%s)",
    "固件文件 (%s)",
    "Laiteohjelmistotiedostot (%s)",
    "Soubory firmwaru (%s)",
    "Pliki oprogramowania sprzętowego (%s)",
};

// Contains no line breaks, so wrapping is left to whatever shows it. The literals are split only
// to keep the source lines short: each part that continues ends with the space that separates the
// words, except in Japanese, which needs none. Keep that space when moving a split, or two words
// run together.
constexpr TextRow kRepairNotice = {
    "It is strongly recommended to clear the existing pairing information from the phone and to perform a "
    "Bluetooth pairing again. You need to reconfigure the device setting again according to your original setting.",
    "Il est fortement recommandé d'effacer les informations d'appairage existantes du téléphone et d'effectuer "
    "un nouvel appairage Bluetooth. Vous devez de nouveau configurer les réglages de l'appareil selon vos "
    "réglages d'origine.",
    "Es wird dringend empfohlen, die vorhandenen Kopplungsinformationen vom Telefon zu löschen und die "
    "Bluetooth-Kopplung erneut durchzuführen. Sie müssen die Geräteeinstellungen entsprechend Ihren "
    "ursprünglichen Einstellungen erneut vornehmen.",
    "Si consiglia vivamente di cancellare dal telefono le informazioni di associazione esistenti e di eseguire "
    "di nuovo l'associazione Bluetooth. È necessario configurare di nuovo le impostazioni del dispositivo "
    "secondo le impostazioni originali.",
    "電話から既存のペアリング情報を削除し、Bluetoothペアリングをやり直すことを強くお勧めします。"
    "デバイスの設定も元の設定に合わせて再度行う必要があります。",
    "전화기에서 기존 페어링 정보를 삭제하고 블루투스 페어링을 다시 수행할 것을 강력히 권장합니다. 장치 설정도 원래 "
    "설정에 맞게 다시 구성해야 합니다.",
    "Se recomienda encarecidamente borrar la información de emparejamiento existente del teléfono y volver a "
    "realizar el emparejamiento Bluetooth. Debe volver a configurar los ajustes del dispositivo según sus "
    "ajustes originales.",
    "Het wordt sterk aanbevolen de bestaande koppelgegevens van de telefoon te wissen en opnieuw een "
    "Bluetooth-koppeling uit te voeren. U moet de apparaatinstellingen opnieuw configureren volgens uw "
    "oorspronkelijke instellingen.",
    "Настоятельно рекомендуется удалить существующие данные сопряжения с телефона и заново выполнить "
    "сопряжение Bluetooth. Настройки устройства необходимо заново задать в соответствии с исходными "
    "настройками.",
    "强烈建议清除手机中现有的配对信息，并重新进行 Bluetooth 配对。您需要按照原来的设置重新配置设备设置。",
    "On erittäin suositeltavaa poistaa puhelimesta nykyiset pariliitostiedot ja muodostaa Bluetooth-pariliitos "
    "uudelleen. Laitteen asetukset on määritettävä uudelleen alkuperäisten asetusten mukaisesti.",
    "Důrazně doporučujeme vymazat z telefonu stávající informace o párování a znovu provést párování "
    "Bluetooth. Nastavení zařízení je třeba znovu nakonfigurovat podle původního nastavení.",
    "Zdecydowanie zaleca się usunięcie z telefonu istniejących informacji o parowaniu i ponowne "
    "przeprowadzenie parowania Bluetooth. Musisz ponownie skonfigurować ustawienia urządzenia zgodnie "
    "z pierwotnymi ustawieniami.",
};

// The order of the steps matters to the user: the cable stays off until the device has finished
// and powered down, and [OK] is pressed only after it is connected and on again. Every step ends
// with a line break, the last one included, unlike in kVoicePromptSteps. The button is written
// [OK] in all columns but the Korean one, which has its own word. Finnish joins case endings
// directly to the product name, so another name there may need other endings.
constexpr TextRow kCameraReplugSteps = {
    "1. Disconnect the USB cable from the QELTRA.\n"
    "2. Wait until the QELTRA completes update and powers off.\n"
    "3. Connect USB cable to the QELTRA and then power on it.\n"
    "4. Press [OK] button.\n",

    "1. Débranchez le câble USB de la QELTRA.\n"
    "2. Attendez que la QELTRA termine la mise à jour et s'éteigne.\n"
    "3. Branchez le câble USB sur la QELTRA, puis allumez-la.\n"
    "4. Appuyez sur le bouton [OK].\n",

    "1. Trennen Sie das USB-Kabel von der QELTRA.\n"
    "2. Warten Sie, bis die QELTRA das Update abgeschlossen hat und sich ausschaltet.\n"
    "3. Schließen Sie das USB-Kabel an die QELTRA an und schalten Sie sie dann ein.\n"
    "4. Drücken Sie die Schaltfläche [OK].\n",

    "1. Scollegare il cavo USB dalla QELTRA.\n"
    "2. Attendere che la QELTRA completi l'aggiornamento e si spenga.\n"
    "3. Collegare il cavo USB alla QELTRA e quindi accenderla.\n"
    "4. Premere il pulsante [OK].\n",

    "1. QELTRAからUSBケーブルを外してください。\n"
    "2. QELTRAが更新を完了して電源が切れるまで待ってください。\n"
    "3. USBケーブルをQELTRAに接続してから電源を入れてください。\n"
    "4. [OK]ボタンを押してください。\n",

    "1. QELTRA에서 USB 케이블을 분리하십시오.\n"
    "2. QELTRA가 업데이트를 완료하고 전원이 꺼질 때까지 기다리십시오.\n"
    "3. USB 케이블을 QELTRA에 연결한 다음 전원을 켜십시오.\n"
    "4. [확인] 버튼을 누르십시오.\n",

    "1. Desconecte el cable USB de la QELTRA.\n"
    "2. Espere a que la QELTRA complete la actualización y se apague.\n"
    "3. Conecte el cable USB a la QELTRA y, a continuación, enciéndala.\n"
    "4. Pulse el botón [OK].\n",

    "1. Koppel de USB-kabel los van de QELTRA.\n"
    "2. Wacht tot de QELTRA de update heeft voltooid en uitschakelt.\n"
    "3. Sluit de USB-kabel aan op de QELTRA en schakel deze vervolgens in.\n"
    "4. Druk op de knop [OK].\n",

    "1. Отключите USB-кабель от QELTRA.\n"
    "2. Дождитесь, пока QELTRA завершит обновление и выключится.\n"
    "3. Подключите USB-кабель к QELTRA, а затем включите её.\n"
    "4. Нажмите кнопку [OK].\n",

    "1. 从 QELTRA 上拔下 USB 电缆。\n"
    "2. 等待 QELTRA 完成更新并关机。\n"
    "3. 将 USB 电缆连接到 QELTRA，然后开机。\n"
    "4. 按 [OK] 按钮。\n",

    "1. Irrota USB-kaapeli QELTRAsta.\n"
    "2. Odota, kunnes QELTRA on suorittanut päivityksen ja sammuu.\n"
    "3. Liitä USB-kaapeli QELTRAan ja kytke siihen sitten virta.\n"
    "4. Paina [OK]-painiketta.\n",

    "1. Odpojte kabel USB od zařízení QELTRA.\n"
    "2. Počkejte, až zařízení QELTRA dokončí aktualizaci a vypne se.\n"
    "3. Připojte kabel USB k zařízení QELTRA a poté je zapněte.\n"
    "4. Stiskněte tlačítko [OK].\n",

    "1. Odłącz kabel USB od urządzenia QELTRA.\n"
    "2. Poczekaj, aż urządzenie QELTRA zakończy aktualizację i się wyłączy.\n"
    "3. Podłącz kabel USB do urządzenia QELTRA, a następnie je włącz.\n"
    "4. Naciśnij przycisk [OK].\n",
};

// %s takes a sentence without its closing stop, because the stop follows here: "." or, in Japanese
// and Chinese, the full-width one. Inserting "Done" in English gives "Done." on the first line and
// the request on the second. A text that already ends with a stop would show two.
constexpr TextRow kPowerCycleNotice = {
    "%s.\nPower off and power on Wendo to apply new firmware.",
    "%s.\nÉteignez puis rallumez le Wendo pour appliquer le nouveau micrologiciel.",
    "%s.\nSchalten Sie Wendo aus und wieder ein, um die neue Firmware zu übernehmen.",
    "%s.\nSpegnere e riaccendere il Wendo per applicare il nuovo firmware.",
    "%s。\nWendoの電源を一度切ってから入れ直し、新しいファームウェアを適用してください。",
    "%s.\n새 펌웨어를 적용하려면 Wendo의 전원을 껐다가 다시 켜십시오.",
    "%s.\nApague y vuelva a encender el Wendo para aplicar el nuevo firmware.",
    "%s.\nSchakel de Wendo uit en weer in om de nieuwe firmware toe te passen.",
    "%s.\nВыключите и снова включите Wendo, чтобы применить новую прошивку.",
    "%s。\n请关闭 Wendo 电源后再重新开启，以应用新固件。",
    "%s.\nSammuta Wendo ja käynnistä se uudelleen, jotta uusi laiteohjelmisto otetaan käyttöön.",
    "%s.\nVypněte a znovu zapněte zařízení Wendo, aby se použil nový firmware.",
    "%s.\nWyłącz i ponownie włącz urządzenie Wendo, aby zastosować nowe oprogramowanie sprzętowe.",
};

constexpr TextRow kNewFirmware = {
    "New firmware is now available.\nWould you like to download it from the server and update onto it?",
    "Un nouveau micrologiciel est disponible.\nVoulez-vous le télécharger depuis le serveur et effectuer la "
    "mise à jour\u00A0?",
    "Neue Firmware ist verfügbar.\nMöchten Sie sie vom Server herunterladen und das Update durchführen?",
    "È disponibile un nuovo firmware.\nScaricarlo dal server ed eseguire l'aggiornamento?",
    "新しいファームウェアが利用可能です。\nサーバーからダウンロードして更新しますか？",
    "새 펌웨어를 사용할 수 있습니다.\n서버에서 다운로드하여 업데이트하시겠습니까?",
    "Hay un nuevo firmware disponible.\n¿Desea descargarlo del servidor y realizar la actualización?",
    "Er is nieuwe firmware beschikbaar.\nWilt u deze van de server downloaden en installeren?",
    "Доступна новая прошивка.\nЗагрузить её с сервера и выполнить обновление?",
    "有新固件可用。\n是否要从服务器下载并更新到该固件？",
    "Uusi laiteohjelmisto on saatavilla.\nHaluatko ladata sen palvelimelta ja päivittää siihen?",
    "Je k dispozici nový firmware.\nChcete jej stáhnout ze serveru a provést aktualizaci?",
    "Dostępne jest nowe oprogramowanie sprzętowe.\nCzy chcesz pobrać je z serwera i przeprowadzić aktualizację?",
};

// Every entry ends with "v", ready for the version to be appended directly: "Current version: v"
// and "2.4rc3" give "Current version: v2.4rc3". GetStrCurrentVersionCaption relies on this ending.
// The colon belongs to the translation: French has a no-break space before it, while Japanese and
// Chinese use the full-width colon with no space after it.
constexpr TextRow kCurrentVersion = {
    "Current version: v",
    "Version actuelle\u00A0: v",
    "Aktuelle Version: v",
    "Versione attuale: v",
    "現在のバージョン：v",
    "현재 버전: v",
    "Versión actual: v",
    "Huidige versie: v",
    "Текущая версия: v",
    "当前版本：v",
    "Nykyinen versio: v",
    "Aktuální verze: v",
    "Bieżąca wersja: v",
};

// Built like kCurrentVersion, with the same colon and final "v" in each language, so that the two
// lines match when shown together. Change the punctuation in both rows.
constexpr TextRow kNewVersion = {
    "New version: v",
    "Nouvelle version\u00A0: v",
    "Neue Version: v",
    "Nuova versione: v",
    "新しいバージョン：v",
    "새 버전: v",
    "Nueva versión: v",
    "Nieuwe versie: v",
    "Новая версия: v",
    "新版本：v",
    "Uusi versio: v",
    "Nová verze: v",
    "Nowa wersja: v",
};

// Has no closing stop in any language, so it can stand inside a longer text. Where it is shown as
// a sentence of its own, the stop has to be added, in the form the language uses.
constexpr TextRow kUpdateNotSupported = {
    "Updating this model is not supported yet",
    "La mise à jour de ce modèle n'est pas encore prise en charge",
    "Das Update dieses Modells wird noch nicht unterstützt",
    "L'aggiornamento di questo modello non è ancora supportato",
    "このモデルの更新にはまだ対応していません",
    "이 모델의 업데이트는 아직 지원되지 않습니다",
    "La actualización de este modelo aún no se admite",
    "Het bijwerken van dit model wordt nog niet ondersteund",
    "Обновление этой модели пока не поддерживается",
    "尚不支持更新此型号",
    "Tämän mallin päivitystä ei vielä tueta",
    "Aktualizace tohoto modelu zatím není podporována",
    "Aktualizacja tego modelu nie jest jeszcze obsługiwana",
};

// The narrower form of kUpdateNotSupported: it limits the statement to the system the program runs
// on, and so leaves open that the model can be updated elsewhere. The words for the system stand
// at the start, in the middle or at the end depending on the language, so this text cannot be made
// by appending to the other row.
constexpr TextRow kUpdateNotSupportedOnSystem = {
    "Updating this model is not supported on this system yet",
    "La mise à jour de ce modèle n'est pas encore prise en charge sur ce système",
    "Das Update dieses Modells wird auf diesem System noch nicht unterstützt",
    "L'aggiornamento di questo modello non è ancora supportato su questo sistema",
    "このシステムでは、このモデルの更新にはまだ対応していません",
    "이 시스템에서는 이 모델의 업데이트가 아직 지원되지 않습니다",
    "La actualización de este modelo aún no se admite en este sistema",
    "Het bijwerken van dit model wordt op dit systeem nog niet ondersteund",
    "Обновление этой модели в этой системе пока не поддерживается",
    "此系统尚不支持更新此型号",
    "Tämän mallin päivitystä ei vielä tueta tässä järjestelmässä",
    "Aktualizace tohoto modelu zatím není v tomto systému podporována",
    "Aktualizacja tego modelu nie jest jeszcze obsługiwana w tym systemie",
};

// Each entry closes with its own three dots. LatestVersionLabel returns this text as it is while
// no answer has come, without the EndSentence call it makes for kNoFirmwareForModel, so a
// translation without the dots would appear unclosed.
constexpr TextRow kCheckingServer = {
    "Checking the server for the latest firmware...",
    "Recherche du dernier micrologiciel sur le serveur...",
    "Neueste Firmware wird auf dem Server gesucht...",
    "Ricerca dell'ultimo firmware sul server...",
    "サーバーで最新のファームウェアを確認しています...",
    "서버에서 최신 펌웨어를 확인하는 중...",
    "Buscando el firmware más reciente en el servidor...",
    "Server wordt gecontroleerd op de nieuwste firmware...",
    "Поиск последней прошивки на сервере...",
    "正在服务器上检查最新固件...",
    "Tarkistetaan uusinta laiteohjelmistoa palvelimelta...",
    "Vyhledávání nejnovějšího firmwaru na serveru...",
    "Wyszukiwanie najnowszego oprogramowania sprzętowego...",
};

// Stays without a closing stop, because LatestVersionLabel passes it through EndSentence. It is
// shown when the server's index was read but all four version numbers for the model are 0, not
// when the connection failed.
constexpr TextRow kNoFirmwareForModel = {
    "No firmware for this model on the server",
    "Aucun micrologiciel pour ce modèle sur le serveur",
    "Keine Firmware für dieses Modell auf dem Server",
    "Nessun firmware per questo modello sul server",
    "サーバーにこのモデルのファームウェアがありません",
    "서버에 이 모델의 펌웨어가 없습니다",
    "No hay firmware para este modelo en el servidor",
    "Geen firmware voor dit model op de server",
    "На сервере нет прошивки для этой модели",
    "服务器上没有此型号的固件",
    "Palvelimella ei ole laiteohjelmistoa tälle mallille",
    "Na serveru není žádný firmware pro tento model",
    "Brak oprogramowania sprzętowego tego modelu na serwerze",
};

// Every text exists in all 13 languages.
static_assert(AllRowsComplete(kBrowse,
                              kDownload,
                              kFirmwareToUpdate,
                              kLatestVersion,
                              kVoicePromptSteps,
                              kFileFilter,
                              kRepairNotice,
                              kCameraReplugSteps,
                              kPowerCycleNotice,
                              kNewFirmware,
                              kCurrentVersion,
                              kNewVersion,
                              kUpdateNotSupported,
                              kUpdateNotSupportedOnSystem,
                              kCheckingServer,
                              kNoFirmwareForModel));

// A new row has to be entered here as well as in the assertion above. The two lists are kept by
// hand, and the compiler does not notice a row that is in one and not in the other. Pointers are
// stored so that the rows themselves are not copied.
const TextRow* const kAllRows[] = {
    &kBrowse,
    &kDownload,
    &kFirmwareToUpdate,
    &kLatestVersion,
    &kVoicePromptSteps,
    &kFileFilter,
    &kRepairNotice,
    &kCameraReplugSteps,
    &kPowerCycleNotice,
    &kNewFirmware,
    &kCurrentVersion,
    &kNewVersion,
    &kUpdateNotSupported,
    &kUpdateNotSupportedOnSystem,
    &kCheckingServer,
    &kNoFirmwareForModel,
};

}  // namespace

// Here and in the functions below, the caller receives a string of its own, which it can change
// without touching the row. The language number is passed on unchecked, so what happens with one
// outside the columns is settled by GetText.
std::string GetStrBrowse(int nLanguage) { return GetText(kBrowse, nLanguage); }
// The dots are part of the returned caption; kVoicePromptSteps names the same button without them.
std::string GetStrDownload(int nLanguage) { return GetText(kDownload, nLanguage); }
std::string GetStrFirmwareToUpdate(int nLanguage) { return GetText(kFirmwareToUpdate, nLanguage); }
// Returns the words alone. A caller that wants a version after them adds the separator and the
// "v", as FormatLatestVersionLabel does.
std::string GetStrLatestVersion(int nLanguage) { return GetText(kLatestVersion, nLanguage); }
// All three steps come back as one string with line breaks inside, so the place that shows it has
// to keep several lines and the leading spaces.
std::string GetStrVoicePromptSteps(int nLanguage) { return GetText(kVoicePromptSteps, nLanguage); }
// No patterns are passed here, so %s is still in the result and the caller has to fill it.
// GetStrPackageFilter gives the finished filter for a model.
std::string GetStrFileFilter(int nLanguage) { return GetText(kFileFilter, nLanguage); }

// Builds the file dialog's filter for one model: the language chooses the sentence and nTarget
// chooses the patterns.
std::string GetStrPackageFilter(int nTarget, int nLanguage) {
  // The patterns replace %s inside the parentheses. If the model's patterns were "*.aa *.bb",
  // English would give "Firmware Files (*.aa *.bb)". They have to be separated by spaces, as the
  // dialogs expect.
  return FormatText(PickText(kFileFilter, nLanguage), {PackageFilePatterns(nTarget)});
}
std::string GetStrRepairNotice(int nLanguage) { return GetText(kRepairNotice, nLanguage); }
std::string GetStrCameraReplugSteps(int nLanguage) { return GetText(kCameraReplugSteps, nLanguage); }
// Returned with %s still in it: the caller puts in the sentence that goes before the request,
// without its final stop.
std::string GetStrPowerCycleNotice(int nLanguage) { return GetText(kPowerCycleNotice, nLanguage); }
std::string GetStrNewFirmware(int nLanguage) { return GetText(kNewFirmware, nLanguage); }
// The result ends in "v" and is meant to be followed directly by a version. For a caption that
// stands apart from its value, use GetStrCurrentVersionCaption.
std::string GetStrCurrentVersion(int nLanguage) { return GetText(kCurrentVersion, nLanguage); }
// Derives the caption from the text above instead of keeping a second row, so the two cannot drift
// apart in translation. English goes from "Current version: v" to "Current version: " and then to
// "Current version:". In Japanese and Chinese only the "v" goes, as no space follows the colon.
// The French no-break space stands before the colon and is therefore kept.
std::string GetStrCurrentVersionCaption(int nLanguage) {
  std::string caption = GetStrCurrentVersion(nLanguage);
  // The empty test has to come before back(), which is undefined on an empty string. Only one "v"
  // is removed, and it must go first, since it hides the space from the loop below. Both
  // characters are plain ASCII, so in UTF-8 cutting them off byte by byte cannot split a longer
  // character.
  if (!caption.empty() && caption.back() == 'v') caption.pop_back();
  while (!caption.empty() && caption.back() == ' ') caption.pop_back();
  // The colon stays at the end, so a caller must not add a separator of its own.
  return caption;
}
// Ends in "v" like GetStrCurrentVersion, so FormatServerVersion's result, which has no "v" of its
// own, can follow directly.
std::string GetStrNewVersion(int nLanguage) { return GetText(kNewVersion, nLanguage); }
std::string GetStrUpdateNotSupported(int nLanguage) { return GetText(kUpdateNotSupported, nLanguage); }
// A separate function and not a flag on the one above, so the caller decides which of the two
// statements is true.
std::string GetStrUpdateNotSupportedOnSystem(int nLanguage) {
  return GetText(kUpdateNotSupportedOnSystem, nLanguage);
}

std::string GetStrCheckingServer(int nLanguage) { return GetText(kCheckingServer, nLanguage); }
// LatestVersionLabel closes this sentence itself; other callers receive it without a stop.
std::string GetStrNoFirmwareForModel(int nLanguage) { return GetText(kNoFirmwareForModel, nLanguage); }

// The span takes its length from the array, so a row added to kAllRows is included without a
// change here. It owns nothing, but the array and the rows exist for the whole run of the program,
// so the caller may keep it. Both the pointers and the rows are const and can only be read through
// it.
std::span<const TextRow* const> UpdatePageTextRows() { return kAllRows; }
