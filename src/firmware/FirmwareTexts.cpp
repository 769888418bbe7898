/*
 * Supplies the texts of the firmware update and restore pages in 13 languages, and chooses the
 * wording for a failed download or firmware list. A text is a constant row with one column per
 * language; a getter turns a row and a language number into a new string, through GetText when
 * nothing is filled in and through PickText and FormatText when a slot is. The failure functions
 * build on the getters: they map an outcome to a reason and, for downloads, join it to a heading.
 * Nothing here changes at run time, so calls need no order. RestatesFailureHeading also uses
 * getters as identities, by address.
 */
#include "firmware/FirmwareTexts.h"

#include <algorithm>

#include "firmware/FirmwareIndex.h"
#include "platform/WebDownload.h"

#include "text/Format.h"
#include "text/Language.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"

// Columns: English, French, German, Italian, Japanese, Korean, Spanish,
// Dutch, Russian, Chinese, Finnish, Czech, Polish.
namespace {

// The position of a string in a row decides its language, so a translation must stay at its place
// in the column order given above. Neighbouring literals without a comma between them become one
// string, which is how the long rows below are wrapped; a comma lost between two languages would
// therefore merge them and shift each later column by one.
constexpr TextRow kNoBackupFirmware = {
    "NO backup firmware",
    "AUCUN micrologiciel de sauvegarde",
    "KEINE Sicherungs-Firmware",
    "NESSUN firmware di backup",
    "バックアップファームウェアがありません",
    "백업 펌웨어 없음",
    "NO hay firmware de copia de seguridad",
    "GEEN back-upfirmware",
    "НЕТ резервной прошивки",
    "没有备份固件",
    "EI varmuuskopiolaiteohjelmistoa",
    "ŽÁDNÝ záložní firmware",
    "BRAK zapasowego oprogramowania sprzętowego",
};

// Says that the server was reached and has nothing to restore, which is why it serves two cases
// below: a backup file the server does not have, and a server list that arrived without the model.
// It has no end mark in any language, unlike the list rows further down.
constexpr TextRow kNoBackupOnServer = {
    "No backup firmware on the server",
    "Aucun micrologiciel de sauvegarde sur le serveur",
    "Keine Sicherungs-Firmware auf dem Server",
    "Nessun firmware di backup sul server",
    "サーバーにバックアップファームウェアがありません",
    "서버에 백업 펌웨어가 없습니다",
    "No hay firmware de copia de seguridad en el servidor",
    "Geen back-upfirmware op de server",
    "На сервере нет резервной прошивки",
    "服务器上没有备份固件",
    "Palvelimella ei ole varmuuskopiolaiteohjelmistoa",
    "Na serveru není žádný záložní firmware",
    "Brak zapasowego oprogramowania sprzętowego na serwerze",
};

// The restore page of a device whose firmware this program has not
// updated: nothing was backed up, and nothing failed.
constexpr TextRow kNoBackupYet = {
    "No backup firmware yet. One is made each time this program updates the firmware.",
    "Aucun micrologiciel de sauvegarde pour l'instant. Une sauvegarde est faite à chaque mise à jour du "
    "micrologiciel par ce programme.",
    "Noch keine Sicherungs-Firmware. Bei jedem Firmware-Update mit diesem Programm wird eine Sicherung erstellt.",
    "Ancora nessun firmware di backup. Un backup viene creato a ogni aggiornamento del firmware eseguito con questo "
    "programma.",
    "バックアップファームウェアはまだありません。このプログラムでファームウェアを更新するたびにバックアップが作成されます。",
    "아직 백업 펌웨어가 없습니다. 이 프로그램으로 펌웨어를 업데이트할 때마다 백업이 만들어집니다.",
    "Todavía no hay firmware de copia de seguridad. Se hace una copia de seguridad cada vez que este programa "
    "actualiza el firmware.",
    "Nog geen back-upfirmware. Bij elke firmware-update met dit programma wordt een back-up gemaakt.",
    "Резервной прошивки пока нет. Резервная копия создаётся при каждом обновлении прошивки этой программой.",
    "尚无备份固件。每次使用本程序更新固件时都会创建备份。",
    "Varmuuskopiolaiteohjelmistoa ei ole vielä. Varmuuskopio tehdään aina, kun laiteohjelmisto päivitetään tällä "
    "ohjelmalla.",
    "Zatím není žádný záložní firmware. Záloha se vytváří při každé aktualizaci firmwaru tímto programem.",
    "Nie ma jeszcze zapasowego oprogramowania sprzętowego. Kopia zapasowa jest tworzona przy każdej aktualizacji "
    "oprogramowania sprzętowego za pomocą tego programu.",
};

// The firmware and backup wordings are two whole rows, not one row with a slot for the noun,
// because the noun changes with its sentence: German needs the compound "Sicherungs-Firmware", and
// Russian inflects the adjective, "резервной прошивки".
constexpr TextRow kCheckingFirmware = {
    "Checking firmware",
    "Vérification du micrologiciel",
    "Firmware wird überprüft",
    "Verifica del firmware",
    "ファームウェアを確認しています",
    "펌웨어 확인 중",
    "Comprobando el firmware",
    "Firmware wordt gecontroleerd",
    "Проверка прошивки",
    "正在检查固件",
    "Tarkistetaan laiteohjelmistoa",
    "Kontrola firmwaru",
    "Sprawdzanie oprogramowania sprzętowego",
};

// Must keep the same term for a backup as the other backup rows, for instance
// "Sicherungs-Firmware" in German or "micrologiciel de sauvegarde" in French, so that the user
// recognises one and the same thing across the messages.
constexpr TextRow kCheckingBackup = {
    "Checking backup firmware",
    "Vérification du micrologiciel de sauvegarde",
    "Sicherungs-Firmware wird überprüft",
    "Verifica del firmware di backup",
    "バックアップファームウェアを確認しています",
    "백업 펌웨어 확인 중",
    "Comprobando el firmware de copia de seguridad",
    "Back-upfirmware wordt gecontroleerd",
    "Проверка резервной прошивки",
    "正在检查备份固件",
    "Tarkistetaan varmuuskopiolaiteohjelmistoa",
    "Kontrola záložního firmwaru",
    "Sprawdzanie zapasowego oprogramowania sprzętowego",
};

// A bare statement with no slot, no remedy and no end mark, so other text can be put after it
// without a doubled full stop.
constexpr TextRow kCannotGetStatus = {
    "Cannot get status",
    "Impossible d'obtenir l'état",
    "Status kann nicht abgerufen werden",
    "Impossibile ottenere lo stato",
    "ステータスを取得できません",
    "상태를 가져올 수 없습니다",
    "No se puede obtener el estado",
    "Kan status niet ophalen",
    "Не удаётся получить состояние",
    "无法获取状态",
    "Tilaa ei voi hakea",
    "Nelze zjistit stav",
    "Nie można odczytać stanu",
};

// Stands without an end mark in all languages, so that a step code can follow it directly: a
// digest failure of the two-chip updater has the value 8 and puts "[8]" after this text.
constexpr TextRow kFirmwareCorrupted = {
    "Firmware corrupted",
    "Micrologiciel corrompu",
    "Firmware beschädigt",
    "Firmware danneggiato",
    "ファームウェアが破損しています",
    "펌웨어가 손상되었습니다",
    "Firmware dañado",
    "Firmware beschadigd",
    "Прошивка повреждена",
    "固件已损坏",
    "Laiteohjelmisto on vioittunut",
    "Firmware je poškozený",
    "Oprogramowanie sprzętowe jest uszkodzone",
};

// Each column holds exactly one %s for the model's display name. The slot moves with the grammar:
// it ends the sentence in English and opens it in Japanese and Korean, where a particle is
// attached to it. This is why the name is filled in and not appended.
constexpr TextRow kFirmwareNotFor = {
    "Firmware not for %s",
    "Micrologiciel non destiné au %s",
    "Firmware nicht für %s",
    "Firmware non destinato a %s",
    "%s用のファームウェアではありません",
    "%s용 펌웨어가 아닙니다",
    "Firmware no destinado a %s",
    "Firmware niet voor %s",
    "Прошивка не предназначена для %s",
    "固件不适用于 %s",
    "Laiteohjelmisto ei ole laitteelle %s",
    "Firmware není určen pro %s",
    "Oprogramowanie sprzętowe nie jest przeznaczone dla %s",
};

// A phrase, not a sentence, in each language. Being a row of its own, it can be worded as
// "without", which the negative sentence of kNoBackupFirmware could not give.
constexpr TextRow kWithoutBackup = {
    "Without backup firmware",
    "Sans micrologiciel de sauvegarde",
    "Ohne Sicherungs-Firmware",
    "Senza firmware di backup",
    "ファームウェアのバックアップなし",
    "펌웨어 백업 없이",
    "Sin firmware de copia de seguridad",
    "Zonder back-upfirmware",
    "Без резервной прошивки",
    "不备份固件",
    "Ilman varmuuskopiolaiteohjelmistoa",
    "Bez záložního firmwaru",
    "Bez zapasowego oprogramowania sprzętowego",
};

// Announces a step that has not begun, as the two download rows with "About to" do. The three
// should keep the same form within a language, for example "Sur le point de" in French or "即将" in
// Chinese.
constexpr TextRow kMakingBackup = {
    "About to make backup firmware",
    "Sur le point de créer le micrologiciel de sauvegarde",
    "Sicherungs-Firmware wird gleich erstellt",
    "In procinto di creare il firmware di backup",
    "バックアップファームウェアを作成しようとしています",
    "백업 펌웨어를 만들려는 중",
    "A punto de crear el firmware de copia de seguridad",
    "Back-upfirmware wordt zo gemaakt",
    "Подготовка к созданию резервной прошивки",
    "即将创建备份固件",
    "Valmistaudutaan luomaan varmuuskopiolaiteohjelmisto",
    "Příprava vytvoření záložního firmwaru",
    "Przygotowanie do utworzenia zapasowego oprogramowania sprzętowego",
};

// Gives neither a cause nor a remedy. The longer rows kDeviceDisconnected, kDeviceNotAnswering and
// kTransferRefused name the cause and tell the user what to do, so they suit the cases where the
// cause is known.
constexpr TextRow kCannotGetDevice = {
    "Cannot get device",
    "Impossible d'accéder à l'appareil",
    "Gerät kann nicht angesprochen werden",
    "Impossibile accedere al dispositivo",
    "デバイスを取得できません",
    "장치를 가져올 수 없습니다",
    "No se puede acceder al dispositivo",
    "Kan apparaat niet benaderen",
    "Не удаётся получить доступ к устройству",
    "无法获取设备",
    "Laitetta ei saada käyttöön",
    "Nelze získat přístup k zařízení",
    "Nie można uzyskać dostępu do urządzenia",
};

// An update or restore ended in a failure to reach the device, and the
// device has left the bus; also the refusal of one started for a device
// that is no longer there. The failure's step code follows it.
constexpr TextRow kDeviceDisconnected = {
    "The device was disconnected. Reconnect it and try again",
    "L'appareil a été déconnecté. Reconnectez-le et réessayez",
    "Das Gerät wurde getrennt. Schließen Sie es wieder an und versuchen Sie es erneut",
    "Il dispositivo è stato scollegato. Ricollegarlo e riprovare",
    "デバイスの接続が切れました。もう一度接続してから、やり直してください",
    "장치 연결이 끊어졌습니다. 다시 연결한 후 다시 시도하십시오",
    "El dispositivo se ha desconectado. Vuelva a conectarlo e inténtelo de nuevo",
    "Het apparaat is losgekoppeld. Sluit het opnieuw aan en probeer het nogmaals",
    "Устройство было отключено. Подключите его снова и повторите попытку",
    "设备已断开连接。请重新连接后再试一次",
    "Laitteen yhteys katkesi. Liitä laite takaisin ja yritä uudelleen",
    "Zařízení bylo odpojeno. Opět je připojte a zkuste to znovu",
    "Urządzenie zostało odłączone. Podłącz je ponownie i spróbuj jeszcze raz",
};

// An update or restore refused because the unit is not where it was
// recognised and the one device of its model on the bus, elsewhere, tells
// no address (the unit itself in its update mode, or another unit), with
// what to do: back at its port its place tells it; switched off and on it
// tells its address.
constexpr TextRow kUnitElsewhere = {
    "A device of this model is connected at another USB port and does not tell whether it is the recognized device. "
    "Connect it to the USB port where it was recognized, or switch it off and on, and try again",
    "Un appareil de ce modèle est connecté à un autre port USB et n'indique pas s'il s'agit de l'appareil reconnu. "
    "Connectez-le au port USB où il a été reconnu, ou éteignez-le et rallumez-le, puis réessayez",
    "Ein Gerät dieses Modells ist an einem anderen USB-Anschluss angeschlossen und gibt nicht an, ob es das "
    "erkannte Gerät ist. Schließen Sie es an dem USB-Anschluss an, an dem es erkannt wurde, oder schalten Sie es "
    "aus und wieder ein, und versuchen Sie es erneut",
    "Un dispositivo di questo modello è collegato a un'altra porta USB e non indica se è il dispositivo "
    "riconosciuto. Collegarlo alla porta USB in cui è stato riconosciuto, oppure spegnerlo e riaccenderlo, quindi "
    "riprovare",
    "このモデルのデバイスが別のUSBポートに接続されていますが、認識されたデバイスかどうかを示していません。認識されたときのUSBポートに接続するか、電源を切って入れ直してから、やり直してください",
    "이 모델의 장치가 다른 USB 포트에 연결되어 있으며 인식된 장치인지 알려 주지 않습니다. 인식되었던 USB 포트에 "
    "연결하거나 전원을 껐다가 켠 후 다시 시도하십시오",
    "Hay un dispositivo de este modelo conectado a otro puerto USB que no indica si es el dispositivo reconocido. "
    "Conéctelo al puerto USB en el que se ha reconocido, o apáguelo y enciéndalo, e inténtelo de nuevo",
    "Er is een apparaat van dit model aangesloten op een andere USB-poort dat niet aangeeft of het het herkende "
    "apparaat is. Sluit het aan op de USB-poort waar het werd herkend, of zet het uit en weer aan, en probeer het "
    "nogmaals",
    "Устройство этой модели подключено к другому USB-порту и не сообщает, является ли оно распознанным "
    "устройством. Подключите его к USB-порту, где оно было распознано, или выключите и снова включите его и "
    "повторите попытку",
    "此型号的一台设备连接在另一个 USB 端口上，无法确定它是否为已识别的设备。请将其连接到识别时所用的 USB 端口，或关闭设备再打开，然后再试一次",
    "Tämän mallin laite on liitetty toiseen USB-porttiin, eikä se kerro, onko se tunnistettu laite. Liitä se "
    "USB-porttiin, jossa se tunnistettiin, tai sammuta ja käynnistä laite, ja yritä uudelleen",
    "Zařízení tohoto modelu je připojeno k jinému portu USB a neudává, zda jde o rozpoznané zařízení. Připojte je "
    "k portu USB, u kterého bylo rozpoznáno, nebo je vypněte a zapněte a zkuste to znovu",
    "Urządzenie tego modelu jest podłączone do innego portu USB i nie podaje, czy jest to rozpoznane urządzenie. "
    "Podłącz je do portu USB, przy którym zostało rozpoznane, albo wyłącz je i włącz, a następnie spróbuj jeszcze "
    "raz",
};

// The slot takes the caption of a button and sits in square brackets in all 13 columns. Grammar is
// kept outside the brackets, as in Finnish "[%s]-painiketta", so the caption appears exactly as it
// is given and no language has to inflect it.
constexpr TextRow kPressButton = {
    "Press the [%s] button",
    "Appuyez sur le bouton [%s]",
    "Drücken Sie die Schaltfläche [%s]",
    "Premere il pulsante [%s]",
    "[%s]ボタンを押してください",
    "[%s] 버튼을 누르십시오",
    "Pulse el botón [%s]",
    "Druk op de knop [%s]",
    "Нажмите кнопку [%s]",
    "请按 [%s] 按钮",
    "Paina [%s]-painiketta",
    "Stiskněte tlačítko [%s]",
    "Naciśnij przycisk [%s]",
};

// The slot takes a whole instruction, itself built from kPressButton, not a single word. Ten
// languages begin with it, while Japanese, Korean and Chinese put it last, so the instruction must
// come without an end mark: one would land in the middle of the sentence in those ten.
constexpr TextRow kAfterLanguage = {
    "%s after selecting voice prompt language",
    "%s après avoir sélectionné la langue des annonces vocales",
    "%s, nachdem Sie die Sprache der Sprachansagen ausgewählt haben",
    "%s dopo aver selezionato la lingua dei messaggi vocali",
    "音声プロンプトの言語を選択した後、%s",
    "음성 안내 언어를 선택한 후 %s",
    "%s después de seleccionar el idioma de los avisos de voz",
    "%s na het selecteren van de taal van de gesproken meldingen",
    "%s после выбора языка голосовых подсказок",
    "选择语音提示语言后，%s",
    "%s, kun olet valinnut äänikehotteiden kielen",
    "%s po výběru jazyka hlasových výzev",
    "%s po wybraniu języka komunikatów głosowych",
};

// A heading: a reason is always joined after it in FirmwareDownloadFailureText. It carries no end
// mark itself, and the join is left to JoinSentences.
constexpr TextRow kFailedToDownload = {
    "Failed to download latest firmware",
    "Échec du téléchargement du dernier micrologiciel",
    "Die neueste Firmware konnte nicht heruntergeladen werden",
    "Impossibile scaricare l'ultimo firmware",
    "最新のファームウェアをダウンロードできませんでした",
    "최신 펌웨어를 다운로드하지 못했습니다",
    "No se ha podido descargar el firmware más reciente",
    "Downloaden van de nieuwste firmware mislukt",
    "Не удалось загрузить последнюю прошивку",
    "下载最新固件失败",
    "Uusimman laiteohjelmiston lataus epäonnistui",
    "Stažení nejnovějšího firmwaru se nezdařilo",
    "Nie udało się pobrać najnowszego oprogramowania sprzętowego",
};

// The restore page's heading of a failed backup download.
constexpr TextRow kFailedToDownloadBackup = {
    "Failed to download backup firmware",
    "Échec du téléchargement du micrologiciel de sauvegarde",
    "Die Sicherungs-Firmware konnte nicht heruntergeladen werden",
    "Impossibile scaricare il firmware di backup",
    "バックアップファームウェアをダウンロードできませんでした",
    "백업 펌웨어를 다운로드하지 못했습니다",
    "No se ha podido descargar el firmware de copia de seguridad",
    "Downloaden van de back-upfirmware mislukt",
    "Не удалось загрузить резервную прошивку",
    "下载备份固件失败",
    "Varmuuskopiolaiteohjelmiston lataus epäonnistui",
    "Stažení záložního firmwaru se nezdařilo",
    "Nie udało się pobrać zapasowego oprogramowania sprzętowego",
};

// Why a firmware file could not be downloaded, when the server answered.
constexpr TextRow kFirmwareFileNotOnServer = {
    "The firmware file is not on the server",
    "Le fichier de micrologiciel n'est pas sur le serveur",
    "Die Firmware-Datei liegt nicht auf dem Server",
    "Il file del firmware non è presente sul server",
    "ファームウェアファイルがサーバーにありません",
    "펌웨어 파일이 서버에 없습니다",
    "El archivo de firmware no está en el servidor",
    "Het firmwarebestand staat niet op de server",
    "Файла прошивки нет на сервере",
    "服务器上没有固件文件",
    "Laiteohjelmistotiedostoa ei ole palvelimella",
    "Soubor firmwaru na serveru není",
    "Pliku oprogramowania sprzętowego nie ma na serwerze",
};

// The slot is the server's HTTP status code.
constexpr TextRow kFirmwareFileRefused = {
    "The server refused to send the firmware file (HTTP\u00A0%s)",
    "Le serveur a refusé d'envoyer le fichier de micrologiciel (HTTP\u00A0%s)",
    "Der Server hat das Senden der Firmware-Datei abgelehnt (HTTP\u00A0%s)",
    "Il server ha rifiutato di inviare il file del firmware (HTTP\u00A0%s)",
    "サーバーがファームウェアファイルの送信を拒否しました (HTTP\u00A0%s)",
    "서버가 펌웨어 파일 전송을 거부했습니다(HTTP\u00A0%s)",
    "El servidor se ha negado a enviar el archivo de firmware (HTTP\u00A0%s)",
    "De server heeft het verzenden van het firmwarebestand geweigerd (HTTP\u00A0%s)",
    "Сервер отказался передать файл прошивки (HTTP\u00A0%s)",
    "服务器拒绝发送固件文件 (HTTP\u00A0%s)",
    "Palvelin kieltäytyi lähettämästä laiteohjelmistotiedostoa (HTTP\u00A0%s)",
    "Server odmítl odeslat soubor firmwaru (HTTP\u00A0%s)",
    "Serwer odmówił wysłania pliku oprogramowania sprzętowego (HTTP\u00A0%s)",
};

// Reasons about the file come with and without an end mark: this row has none, while
// kFirmwareFileNotSent has one in each language. Both go through JoinSentences as the second part,
// so code that joins them by hand would have to handle both forms.
constexpr TextRow kFirmwareFileEmpty = {
    "The firmware file on the server is empty",
    "Le fichier de micrologiciel sur le serveur est vide",
    "Die Firmware-Datei auf dem Server ist leer",
    "Il file del firmware sul server è vuoto",
    "サーバー上のファームウェアファイルが空です",
    "서버의 펌웨어 파일이 비어 있습니다",
    "El archivo de firmware del servidor está vacío",
    "Het firmwarebestand op de server is leeg",
    "Файл прошивки на сервере пуст",
    "服务器上的固件文件为空",
    "Palvelimella oleva laiteohjelmistotiedosto on tyhjä",
    "Soubor firmwaru na serveru je prázdný",
    "Plik oprogramowania sprzętowego na serwerze jest pusty",
};

// The server answered with a whole body that is no firmware file (a
// portal's page, a package cut short).
constexpr TextRow kFirmwareFileNotSent = {
    "The server did not send a firmware file.",
    "Le serveur n'a pas envoyé de fichier de micrologiciel.",
    "Der Server hat keine Firmware-Datei gesendet.",
    "Il server non ha inviato un file di firmware.",
    "サーバーからファームウェアファイルが送信されませんでした。",
    "서버가 펌웨어 파일을 보내지 않았습니다.",
    "El servidor no ha enviado un archivo de firmware.",
    "De server heeft geen firmwarebestand verzonden.",
    "Сервер не передал файл прошивки.",
    "服务器未发送固件文件。",
    "Palvelin ei lähettänyt laiteohjelmistotiedostoa.",
    "Server neodeslal soubor firmwaru.",
    "Serwer nie wysłał pliku oprogramowania sprzętowego.",
};

// The server answered, but the firmware file did not come whole (the
// connection ended or stalled, or the download's time was up).
constexpr TextRow kFirmwareFileBrokenOff = {
    "The download of the firmware file was interrupted.",
    "Le téléchargement du fichier de micrologiciel a été interrompu.",
    "Das Herunterladen der Firmware-Datei wurde unterbrochen.",
    "Il download del file del firmware è stato interrotto.",
    "ファームウェアファイルのダウンロードが中断されました。",
    "펌웨어 파일 다운로드가 중단되었습니다.",
    "La descarga del archivo de firmware se ha interrumpido.",
    "Het downloaden van het firmwarebestand is onderbroken.",
    "Загрузка файла прошивки прервана.",
    "固件文件的下载已中断。",
    "Laiteohjelmistotiedoston lataus keskeytyi.",
    "Stahování souboru firmwaru bylo přerušeno.",
    "Pobieranie pliku oprogramowania sprzętowego zostało przerwane.",
};

// The server answered with a firmware file longer than a download takes.
constexpr TextRow kFirmwareFileTooLarge = {
    "The firmware file on the server is too large.",
    "Le fichier de micrologiciel sur le serveur est trop volumineux.",
    "Die Firmware-Datei auf dem Server ist zu groß.",
    "Il file del firmware sul server è troppo grande.",
    "サーバー上のファームウェアファイルが大きすぎます。",
    "서버의 펌웨어 파일이 너무 큽니다.",
    "El archivo de firmware del servidor es demasiado grande.",
    "Het firmwarebestand op de server is te groot.",
    "Файл прошивки на сервере слишком велик.",
    "服务器上的固件文件过大。",
    "Palvelimella oleva laiteohjelmistotiedosto on liian suuri.",
    "Soubor firmwaru na serveru je příliš velký.",
    "Plik oprogramowania sprzętowego na serwerze jest za duży.",
};

// What came back for the server's firmware list (the firmware index on the
// update page, the backup list on the restore page) when the server
// answered, but not with the list.
constexpr TextRow kListNotOnServer = {
    "The firmware list is not on the server.",
    "La liste des micrologiciels n'est pas sur le serveur.",
    "Die Firmware-Liste liegt nicht auf dem Server.",
    "L'elenco dei firmware non è presente sul server.",
    "ファームウェア一覧がサーバーにありません。",
    "펌웨어 목록이 서버에 없습니다.",
    "La lista de firmware no está en el servidor.",
    "De firmwarelijst staat niet op de server.",
    "Списка прошивок нет на сервере.",
    "服务器上没有固件列表。",
    "Laiteohjelmistoluetteloa ei ole palvelimella.",
    "Seznam firmwarů na serveru není.",
    "Listy oprogramowania sprzętowego nie ma na serwerze.",
};

// The slot is the server's HTTP status code.
constexpr TextRow kListRefused = {
    "The server refused to send the firmware list (HTTP\u00A0%s).",
    "Le serveur a refusé d'envoyer la liste des micrologiciels (HTTP\u00A0%s).",
    "Der Server hat das Senden der Firmware-Liste abgelehnt (HTTP\u00A0%s).",
    "Il server ha rifiutato di inviare l'elenco dei firmware (HTTP\u00A0%s).",
    "サーバーがファームウェア一覧の送信を拒否しました (HTTP\u00A0%s)。",
    "서버가 펌웨어 목록 전송을 거부했습니다(HTTP\u00A0%s).",
    "El servidor se ha negado a enviar la lista de firmware (HTTP\u00A0%s).",
    "De server heeft het verzenden van de firmwarelijst geweigerd (HTTP\u00A0%s).",
    "Сервер отказался передать список прошивок (HTTP\u00A0%s).",
    "服务器拒绝发送固件列表 (HTTP\u00A0%s)。",
    "Palvelin kieltäytyi lähettämästä laiteohjelmistoluetteloa (HTTP\u00A0%s).",
    "Server odmítl odeslat seznam firmwarů (HTTP\u00A0%s).",
    "Serwer odmówił wysłania listy oprogramowania sprzętowego (HTTP\u00A0%s).",
};

// Has an end mark in each language, as the other list reasons do, because ServerListFailureText
// returns these rows unchanged as complete sentences. A list reason added later needs its own end
// mark too, "。" in Japanese and Chinese and "." elsewhere.
constexpr TextRow kListEmpty = {
    "The firmware list on the server is empty.",
    "La liste des micrologiciels sur le serveur est vide.",
    "Die Firmware-Liste auf dem Server ist leer.",
    "L'elenco dei firmware sul server è vuoto.",
    "サーバー上のファームウェア一覧が空です。",
    "서버의 펌웨어 목록이 비어 있습니다.",
    "La lista de firmware del servidor está vacía.",
    "De firmwarelijst op de server is leeg.",
    "Список прошивок на сервере пуст.",
    "服务器上的固件列表为空。",
    "Palvelimella oleva laiteohjelmistoluettelo on tyhjä.",
    "Seznam firmwarů na serveru je prázdný.",
    "Lista oprogramowania sprzętowego na serwerze jest pusta.",
};

// A page or bytes with no well-formed line of a firmware list.
constexpr TextRow kListNotSent = {
    "The server did not send a firmware list.",
    "Le serveur n'a pas envoyé de liste des micrologiciels.",
    "Der Server hat keine Firmware-Liste gesendet.",
    "Il server non ha inviato l'elenco dei firmware.",
    "サーバーからファームウェア一覧が送信されませんでした。",
    "서버가 펌웨어 목록을 보내지 않았습니다.",
    "El servidor no ha enviado una lista de firmware.",
    "De server heeft geen firmwarelijst verzonden.",
    "Сервер не передал список прошивок.",
    "服务器未发送固件列表。",
    "Palvelin ei lähettänyt laiteohjelmistoluetteloa.",
    "Server neodeslal seznam firmwarů.",
    "Serwer nie wysłał listy oprogramowania sprzętowego.",
};

// The server answered, but the list did not come whole.
constexpr TextRow kListBrokenOff = {
    "The download of the firmware list was interrupted.",
    "Le téléchargement de la liste des micrologiciels a été interrompu.",
    "Das Herunterladen der Firmware-Liste wurde unterbrochen.",
    "Il download dell'elenco dei firmware è stato interrotto.",
    "ファームウェア一覧のダウンロードが中断されました。",
    "펌웨어 목록 다운로드가 중단되었습니다.",
    "La descarga de la lista de firmware se ha interrumpido.",
    "Het downloaden van de firmwarelijst is onderbroken.",
    "Загрузка списка прошивок прервана.",
    "固件列表的下载已中断。",
    "Laiteohjelmistoluettelon lataus keskeytyi.",
    "Stahování seznamu firmwarů bylo přerušeno.",
    "Pobieranie listy oprogramowania sprzętowego zostało przerwane.",
};

// The server answered with a list longer than a list download takes.
constexpr TextRow kListTooLarge = {
    "The firmware list on the server is too large.",
    "La liste des micrologiciels sur le serveur est trop volumineuse.",
    "Die Firmware-Liste auf dem Server ist zu groß.",
    "L'elenco dei firmware sul server è troppo grande.",
    "サーバー上のファームウェア一覧が大きすぎます。",
    "서버의 펌웨어 목록이 너무 큽니다.",
    "La lista de firmware del servidor es demasiado grande.",
    "De firmwarelijst op de server is te groot.",
    "Список прошивок на сервере слишком велик.",
    "服务器上的固件列表过大。",
    "Palvelimella oleva laiteohjelmistoluettelo on liian suuri.",
    "Seznam firmwarů na serveru je příliš velký.",
    "Lista oprogramowania sprzętowego na serwerze jest za duża.",
};

// A status line, not a result: if the download then fails, the message is built from
// kFailedToDownload and a reason, not from this row.
constexpr TextRow kDownloadingLatest = {
    "About to download latest firmware",
    "Sur le point de télécharger le dernier micrologiciel",
    "Die neueste Firmware wird gleich heruntergeladen",
    "In procinto di scaricare l'ultimo firmware",
    "最新のファームウェアをダウンロードしようとしています",
    "최신 펌웨어를 다운로드하려는 중",
    "A punto de descargar el firmware más reciente",
    "De nieuwste firmware wordt zo gedownload",
    "Подготовка к загрузке последней прошивки",
    "即将下载最新固件",
    "Valmistaudutaan lataamaan uusin laiteohjelmisto",
    "Příprava stažení nejnovějšího firmwaru",
    "Przygotowanie do pobrania najnowszego oprogramowania sprzętowego",
};

// The counterpart of kDownloadingLatest for the restore page. The sentence is stored whole because
// the word order differs: German and Dutch open with the firmware, while English and French open
// with the announcement.
constexpr TextRow kDownloadingBackup = {
    "About to download backup firmware",
    "Sur le point de télécharger le micrologiciel de sauvegarde",
    "Sicherungs-Firmware wird gleich heruntergeladen",
    "In procinto di scaricare il firmware di backup",
    "バックアップファームウェアをダウンロードしようとしています",
    "백업 펌웨어를 다운로드하려는 중",
    "A punto de descargar el firmware de copia de seguridad",
    "De back-upfirmware wordt zo gedownload",
    "Подготовка к загрузке резервной прошивки",
    "即将下载备份固件",
    "Valmistaudutaan lataamaan varmuuskopiolaiteohjelmisto",
    "Příprava stažení záložního firmwaru",
    "Przygotowanie do pobrania zapasowego oprogramowania sprzętowego",
};

// Has no slot for a number although a variant with a count exists; GetStrUsbNotMatchCount hands
// the finished text to WithCount, so translators need not place the number here.
constexpr TextRow kUsbNotMatch = {
    "USB not match",
    "USB non correspondant",
    "USB stimmt nicht überein",
    "USB non corrispondente",
    "USBが一致しません",
    "USB가 일치하지 않습니다",
    "El USB no coincide",
    "USB komt niet overeen",
    "USB не совпадает",
    "USB 不匹配",
    "USB ei täsmää",
    "USB neodpovídá",
    "USB nie pasuje",
};

// As a reason this only says again what the failure headings of both firmware pages say, so its
// getter is listed in kRestatements below. A change of its meaning should be checked against that
// list.
constexpr TextRow kCannotUpdate = {
    "Cannot update firmware",
    "Impossible de mettre à jour le micrologiciel",
    "Firmware kann nicht aktualisiert werden",
    "Impossibile aggiornare il firmware",
    "ファームウェアを更新できません",
    "펌웨어를 업데이트할 수 없습니다",
    "No se puede actualizar el firmware",
    "Kan firmware niet bijwerken",
    "Не удаётся обновить прошивку",
    "无法更新固件",
    "Laiteohjelmistoa ei voi päivittää",
    "Firmware nelze aktualizovat",
    "Nie można zaktualizować oprogramowania sprzętowego",
};

// Two full sentences with their end marks, to be shown as they are. The second one is the
// instruction that matters while the device is away from the bus during its restart, so a
// shortened translation must keep it.
constexpr TextRow kDeviceRestarting = {
    "The device is installing the firmware and restarting. Keep it connected.",
    "L'appareil installe le micrologiciel et redémarre. Laissez-le connecté.",
    "Das Gerät installiert die Firmware und startet neu. Lassen Sie es angeschlossen.",
    "Il dispositivo sta installando il firmware e si sta riavviando. Lasciarlo collegato.",
    "デバイスがファームウェアをインストールして再起動しています。接続したままにしてください。",
    "장치가 펌웨어를 설치하고 다시 시작하는 중입니다. 연결된 상태로 두십시오.",
    "El dispositivo está instalando el firmware y reiniciándose. Manténgalo conectado.",
    "Het apparaat installeert de firmware en start opnieuw op. Houd het aangesloten.",
    "Устройство устанавливает прошивку и перезапускается. Не отключайте его.",
    "设备正在安装固件并重新启动。请保持连接。",
    "Laite asentaa laiteohjelmistoa ja käynnistyy uudelleen. Pidä se liitettynä.",
    "Zařízení instaluje firmware a restartuje se. Nechte je připojené.",
    "Urządzenie instaluje oprogramowanie sprzętowe i uruchamia się ponownie. Nie odłączaj go.",
};

// Two complete sentences, like kDeviceRestarting, but without a claim about what the device is
// doing. It therefore also fits a wait in which the device has not been seen yet.
constexpr TextRow kWaitingForDevice = {
    "Waiting for the device. Keep it connected with its USB cable.",
    "En attente de l'appareil. Laissez-le connecté avec son câble USB.",
    "Warten auf das Gerät. Lassen Sie es über das USB-Kabel angeschlossen.",
    "In attesa del dispositivo. Lasciarlo collegato tramite il cavo USB.",
    "デバイスを待っています。USBケーブルで接続したままにしてください。",
    "장치를 기다리는 중입니다. USB 케이블로 연결된 상태로 두십시오.",
    "Esperando al dispositivo. Manténgalo conectado con su cable USB.",
    "Wachten op het apparaat. Houd het aangesloten met de USB-kabel.",
    "Ожидание устройства. Не отключайте его от USB-кабеля.",
    "正在等待设备。请通过 USB 数据线保持连接。",
    "Odotetaan laitetta. Pidä se liitettynä USB-kaapelilla.",
    "Čeká se na zařízení. Nechte je připojené kabelem USB.",
    "Oczekiwanie na urządzenie. Pozostaw je podłączone kablem USB.",
};

// While the program waits for the device it updated or restored to come
// back, another device is on USB in its place. It names the device as the
// failure that may end the wait does ("Not the recognized device").
constexpr TextRow kOtherDeviceConnected = {
    "Another device is connected. Waiting for the recognized device.",
    "Un autre appareil est connecté. En attente de l'appareil reconnu.",
    "Ein anderes Gerät ist angeschlossen. Warten auf das erkannte Gerät.",
    "È collegato un altro dispositivo. In attesa del dispositivo riconosciuto.",
    "別のデバイスが接続されています。認識されたデバイスを待っています。",
    "다른 장치가 연결되어 있습니다. 인식된 장치를 기다리는 중입니다.",
    "Hay otro dispositivo conectado. Esperando al dispositivo reconocido.",
    "Er is een ander apparaat aangesloten. Wachten op het herkende apparaat.",
    "Подключено другое устройство. Ожидание распознанного устройства.",
    "已连接另一台设备。正在等待已识别的设备。",
    "Toinen laite on liitetty. Odotetaan tunnistettua laitetta.",
    "Je připojeno jiné zařízení. Čeká se na rozpoznané zařízení.",
    "Podłączono inne urządzenie. Oczekiwanie na rozpoznane urządzenie.",
};

// The package chosen is something else than a file: a FIFO, a device, a
// folder.
constexpr TextRow kNotFirmwareFile = {
    "Not a firmware file",
    "Ce n'est pas un fichier de micrologiciel",
    "Keine Firmware-Datei",
    "Non è un file di firmware",
    "ファームウェアファイルではありません",
    "펌웨어 파일이 아닙니다",
    "No es un archivo de firmware",
    "Geen firmwarebestand",
    "Это не файл прошивки",
    "不是固件文件",
    "Valittu kohde ei ole laiteohjelmistotiedosto",
    "Nejde o soubor firmwaru",
    "To nie jest plik oprogramowania sprzętowego",
};

// The device wait found the updated device back with the firmware it ran
// before the update, although another one was sent.
constexpr TextRow kStillEarlierFirmware = {
    "The device still runs the same firmware as before",
    "L'appareil fonctionne toujours avec le même micrologiciel qu'auparavant",
    "Auf dem Gerät läuft noch dieselbe Firmware wie zuvor",
    "Il dispositivo usa ancora lo stesso firmware di prima",
    "デバイスはまだ以前と同じファームウェアで動作しています",
    "장치가 아직 이전과 같은 펌웨어로 동작하고 있습니다",
    "El dispositivo sigue usando el mismo firmware que antes",
    "Het apparaat gebruikt nog dezelfde firmware als voorheen",
    "Устройство всё ещё работает на той же прошивке, что и раньше",
    "设备仍在运行与之前相同的固件",
    "Laitteessa on yhä sama laiteohjelmisto kuin aiemmin",
    "Zařízení stále používá stejný firmware jako dříve",
    "Urządzenie nadal używa tego samego oprogramowania sprzętowego co wcześniej",
};

// An update or restore ended because the device did not answer a request
// it had to answer (it is on the bus, or left it and came back). The
// failure's step code follows it.
constexpr TextRow kDeviceNotAnswering = {
    "The device does not answer. Switch it off and on, reconnect it and try again",
    "L'appareil ne répond pas. Éteignez-le et rallumez-le, reconnectez-le et réessayez",
    "Das Gerät antwortet nicht. Schalten Sie es aus und wieder ein, schließen Sie es wieder an und versuchen Sie es "
    "erneut",
    "Il dispositivo non risponde. Spegnerlo e riaccenderlo, ricollegarlo e riprovare",
    "デバイスが応答しません。電源を切って入れ直し、もう一度接続してから、やり直してください",
    "장치가 응답하지 않습니다. 전원을 껐다가 켜고 다시 연결한 후 다시 시도하십시오",
    "El dispositivo no responde. Apáguelo y enciéndalo, vuelva a conectarlo e inténtelo de nuevo",
    "Het apparaat reageert niet. Zet het uit en weer aan, sluit het opnieuw aan en probeer het nogmaals",
    "Устройство не отвечает. Выключите и снова включите его, подключите заново и повторите попытку",
    "设备没有响应。请关闭设备再打开，重新连接后再试一次",
    "Laite ei vastaa. Sammuta ja käynnistä laite, liitä se takaisin ja yritä uudelleen",
    "Zařízení neodpovídá. Vypněte je a zapněte, opět je připojte a zkuste to znovu",
    "Urządzenie nie odpowiada. Wyłącz je i włącz, podłącz je ponownie i spróbuj jeszcze raz",
};

// An update or restore ended because the device answered the begin of its
// firmware with a refusal: it is there and answers, but takes no transfer
// in the state it is in (it may still hold one that was broken off). The
// failure's step code follows it.
constexpr TextRow kTransferRefused = {
    "The device refused to start receiving the firmware. Switch it off and on and try again",
    "L'appareil a refusé de commencer à recevoir le micrologiciel. Éteignez-le et rallumez-le, puis réessayez",
    "Das Gerät hat den Empfang der Firmware abgelehnt. Schalten Sie es aus und wieder ein und versuchen Sie es "
    "erneut",
    "Il dispositivo ha rifiutato di iniziare a ricevere il firmware. Spegnerlo e riaccenderlo, quindi riprovare",
    "デバイスがファームウェアの受信開始を拒否しました。電源を切って入れ直してから、やり直してください",
    "장치가 펌웨어 수신 시작을 거부했습니다. 전원을 껐다가 켠 후 다시 시도하십시오",
    "El dispositivo se ha negado a empezar a recibir el firmware. Apáguelo y enciéndalo, y vuelva a intentarlo",
    "Het apparaat heeft geweigerd de firmware te ontvangen. Zet het uit en weer aan en probeer het nogmaals",
    "Устройство отказалось начать приём прошивки. Выключите и снова включите его и повторите попытку",
    "设备拒绝开始接收固件。请关闭设备再打开，然后再试一次",
    "Laite kieltäytyi aloittamasta laiteohjelmiston vastaanottoa. Sammuta ja käynnistä laite ja yritä uudelleen",
    "Zařízení odmítlo zahájit příjem firmwaru. Vypněte je a zapněte a zkuste to znovu",
    "Urządzenie odmówiło rozpoczęcia odbioru oprogramowania sprzętowego. Wyłącz je i włącz, a następnie spróbuj "
    "jeszcze raz",
};

// An update that stopped before its firmware moved could not put back every
// key it had written: the unit keeps them until its next identification
// puts them back.
constexpr TextRow kKeysNotPutBack = {
    "Settings the update changed on the device could not all be put back. They are put back when the device is "
    "next recognized.",
    "Les réglages que la mise à jour a modifiés sur l'appareil n'ont pas tous pu être rétablis. Ils le seront à "
    "la prochaine reconnaissance de l'appareil.",
    "Nicht alle Einstellungen, die das Update am Gerät geändert hat, konnten zurückgesetzt werden. Sie werden "
    "zurückgesetzt, sobald das Gerät das nächste Mal erkannt wird.",
    "Non è stato possibile ripristinare tutte le impostazioni che l'aggiornamento ha modificato sul dispositivo. "
    "Verranno ripristinate al prossimo riconoscimento del dispositivo.",
    "更新でデバイス上で変更された設定の一部を元に戻せませんでした。次にデバイスを認識したときに元に戻されます。",
    "업데이트로 장치에서 변경된 설정 중 일부를 되돌리지 못했습니다. 다음에 장치를 인식할 때 되돌립니다.",
    "No se han podido restablecer todos los ajustes que la actualización ha cambiado en el dispositivo. Se "
    "restablecerán la próxima vez que se reconozca el dispositivo.",
    "Niet alle instellingen die de update op het apparaat heeft gewijzigd, konden worden teruggezet. Ze worden "
    "teruggezet wanneer het apparaat opnieuw wordt herkend.",
    "Не все настройки, изменённые обновлением в устройстве, удалось вернуть. Они будут возвращены при следующем "
    "распознавании устройства.",
    "更新在设备上更改的部分设置未能恢复。下次识别设备时将恢复这些设置。",
    "Kaikkia päivityksen laitteessa muuttamia asetuksia ei voitu palauttaa. Ne palautetaan, kun laite "
    "tunnistetaan seuraavan kerran.",
    "Ne všechna nastavení, která aktualizace v zařízení změnila, se podařilo vrátit. Vrátí se při příštím "
    "rozpoznání zařízení.",
    "Nie wszystkie ustawienia zmienione w urządzeniu przez aktualizację udało się przywrócić. Zostaną przywrócone "
    "przy następnym rozpoznaniu urządzenia.",
};

// Every text exists in all 13 languages.
static_assert(AllRowsComplete(kNoBackupFirmware,
                              kNoBackupOnServer,
                              kNoBackupYet,
                              kCheckingFirmware,
                              kCheckingBackup,
                              kCannotGetStatus,
                              kFirmwareCorrupted,
                              kFirmwareNotFor,
                              kWithoutBackup,
                              kMakingBackup,
                              kCannotGetDevice,
                              kDeviceDisconnected,
                              kUnitElsewhere,
                              kPressButton,
                              kAfterLanguage,
                              kFailedToDownload,
                              kFailedToDownloadBackup,
                              kFirmwareFileNotOnServer,
                              kFirmwareFileRefused,
                              kFirmwareFileEmpty,
                              kFirmwareFileNotSent,
                              kFirmwareFileBrokenOff,
                              kFirmwareFileTooLarge,
                              kListNotOnServer,
                              kListRefused,
                              kListEmpty,
                              kListNotSent,
                              kListBrokenOff,
                              kListTooLarge,
                              kDownloadingLatest,
                              kDownloadingBackup,
                              kUsbNotMatch,
                              kCannotUpdate,
                              kDeviceRestarting,
                              kWaitingForDevice,
                              kOtherDeviceConnected,
                              kNotFirmwareFile,
                              kStillEarlierFirmware,
                              kDeviceNotAnswering,
                              kTransferRefused,
                              kKeysNotPutBack));

// Holds the same 41 rows, in the same order, as the static_assert above. Nothing ties the two
// lists together: a new row that is left out of either still compiles, but then it is not checked
// for completeness, or does not appear in FirmwareTextRows. Add a row to both.
const TextRow* const kAllRows[] = {
    &kNoBackupFirmware,
    &kNoBackupOnServer,
    &kNoBackupYet,
    &kCheckingFirmware,
    &kCheckingBackup,
    &kCannotGetStatus,
    &kFirmwareCorrupted,
    &kFirmwareNotFor,
    &kWithoutBackup,
    &kMakingBackup,
    &kCannotGetDevice,
    &kDeviceDisconnected,
    &kUnitElsewhere,
    &kPressButton,
    &kAfterLanguage,
    &kFailedToDownload,
    &kFailedToDownloadBackup,
    &kFirmwareFileNotOnServer,
    &kFirmwareFileRefused,
    &kFirmwareFileEmpty,
    &kFirmwareFileNotSent,
    &kFirmwareFileBrokenOff,
    &kFirmwareFileTooLarge,
    &kListNotOnServer,
    &kListRefused,
    &kListEmpty,
    &kListNotSent,
    &kListBrokenOff,
    &kListTooLarge,
    &kDownloadingLatest,
    &kDownloadingBackup,
    &kUsbNotMatch,
    &kCannotUpdate,
    &kDeviceRestarting,
    &kWaitingForDevice,
    &kOtherDeviceConnected,
    &kNotFirmwareFile,
    &kStillEarlierFirmware,
    &kDeviceNotAnswering,
    &kTransferRefused,
    &kKeysNotPutBack,
};

}  // namespace

// The getters take the language at the time of the call and keep nothing, so a text can be
// produced again in another language by calling the same getter again. They share one signature, a
// language number in and a string out, which lets a getter be passed around as a reason and be
// compared by address.
std::string GetStrNoBackupFirmware(int nLanguage) { return GetText(kNoBackupFirmware, nLanguage); }
// Both backup paths come here: BackupDownloadFailureText when the file is not on the server, and
// BackupListFailureReason when the list lacks the model.
std::string GetStrNoBackupOnServer(int nLanguage) { return GetText(kNoBackupOnServer, nLanguage); }
// Meant for a device with nothing backed up yet, where nothing has failed. It returns two finished
// sentences, whereas GetStrNoBackupFirmware gives a short statement without an end mark.
std::string GetStrNoBackupYet(int nLanguage) { return GetText(kNoBackupYet, nLanguage); }
std::string GetStrCheckingFirmware(int nLanguage) { return GetText(kCheckingFirmware, nLanguage); }
std::string GetStrCheckingBackup(int nLanguage) { return GetText(kCheckingBackup, nLanguage); }
std::string GetStrCannotGetStatus(int nLanguage) { return GetText(kCannotGetStatus, nLanguage); }
// Covers a plain file whose contents are refused. Something that is no plain file at all, such as
// a folder, has its own text in GetStrNotFirmwareFile, which does not suggest a damaged download.
std::string GetStrFirmwareCorrupted(int nLanguage) { return GetText(kFirmwareCorrupted, nLanguage); }
std::string GetStrWithoutBackup(int nLanguage) { return GetText(kWithoutBackup, nLanguage); }
std::string GetStrMakingBackup(int nLanguage) { return GetText(kMakingBackup, nLanguage); }
std::string GetStrCannotGetDevice(int nLanguage) { return GetText(kCannotGetDevice, nLanguage); }
// The text has a full stop inside but none at its end, because the failure's step code is put
// after it. Adding a final stop to a translation would separate the code from its message.
std::string GetStrDeviceDisconnected(int nLanguage) { return GetText(kDeviceDisconnected, nLanguage); }

// Unlike the neighbouring texts, this one asks for one of two actions: going back to the known USB
// port or switching the device off and on. Both must survive in a translation, since either one
// lets the device be told apart again.
std::string GetStrUnitElsewhere(int nLanguage) { return GetText(kUnitElsewhere, nLanguage); }
// To be chosen over GetStrDeviceDisconnected when the device may still be on the bus: it asks for
// the device to be switched off and on as well as reconnected. It too ends without a stop, for the
// step code.
std::string GetStrDeviceNotAnswering(int nLanguage) { return GetText(kDeviceNotAnswering, nLanguage); }
// The device did answer here, so the text does not ask for it to be reconnected, only to be
// switched off and on. Like the two other failures with a remedy, it leaves the end open for the
// step code.
std::string GetStrTransferRefused(int nLanguage) { return GetText(kTransferRefused, nLanguage); }
// Returns complete sentences with end marks, so it can stand as an additional note beside a
// failure text. No step code belongs after it.
std::string GetStrKeysNotPutBack(int nLanguage) { return GetText(kKeysNotPutBack, nLanguage); }
// Gives just the heading. For a message that also says why, call FirmwareDownloadFailureText,
// which puts the reason for the outcome after it.
std::string GetStrDownloadFailed(int nLanguage) { return GetText(kFailedToDownload, nLanguage); }
// The heading used by BackupDownloadFailureText. It differs from GetStrDownloadFailed only in
// naming the backup; the reasons after both come mostly from the same function.
std::string GetStrBackupDownloadFailed(int nLanguage) { return GetText(kFailedToDownloadBackup, nLanguage); }
// Used as a reason for the update path only. For a backup the same outcome is worded by
// GetStrNoBackupOnServer.
std::string GetStrFirmwareFileNotOnServer(int nLanguage) { return GetText(kFirmwareFileNotOnServer, nLanguage); }
std::string GetStrFirmwareFileEmpty(int nLanguage) { return GetText(kFirmwareFileEmpty, nLanguage); }
// For an answer that arrived whole but is something else than firmware. A transfer that stopped
// midway is GetStrFirmwareFileBrokenOff, where trying again is more likely to help.
std::string GetStrFirmwareFileNotSent(int nLanguage) { return GetText(kFirmwareFileNotSent, nLanguage); }
std::string GetStrFirmwareFileBrokenOff(int nLanguage) { return GetText(kFirmwareFileBrokenOff, nLanguage); }
std::string GetStrFirmwareFileTooLarge(int nLanguage) { return GetText(kFirmwareFileTooLarge, nLanguage); }
// The list texts parallel the file texts one for one (not there, refused, empty, not sent, broken
// off, too large), but name the list. They are kept apart so that the user can tell whether the
// list or the firmware itself failed to arrive.
std::string GetStrListNotOnServer(int nLanguage) { return GetText(kListNotOnServer, nLanguage); }
std::string GetStrListEmpty(int nLanguage) { return GetText(kListEmpty, nLanguage); }
// The server did answer, only not with a list, so this must not be replaced by the text for a
// failed connection.
std::string GetStrListNotSent(int nLanguage) { return GetText(kListNotSent, nLanguage); }
std::string GetStrListBrokenOff(int nLanguage) { return GetText(kListBrokenOff, nLanguage); }
std::string GetStrListTooLarge(int nLanguage) { return GetText(kListTooLarge, nLanguage); }
std::string GetStrDownloadingLatest(int nLanguage) { return GetText(kDownloadingLatest, nLanguage); }
std::string GetStrDownloadingBackup(int nLanguage) { return GetText(kDownloadingBackup, nLanguage); }
// The plain form, and also the base that GetStrUsbNotMatchCount extends; a change of wording in
// the row reaches both.
std::string GetStrUsbNotMatch(int nLanguage) { return GetText(kUsbNotMatch, nLanguage); }
// The parameters are in the order count, language, both plain int, so swapped arguments compile
// without complaint. The language goes to both calls, to choose the text and to let WithCount add
// the number in the same language.
std::string GetStrUsbNotMatchCount(int nMatched, int nLanguage) {
  // The count is added to the finished text and not filled into a slot, so kUsbNotMatch must not
  // contain a %s for it.
  return WithCount(GetStrUsbNotMatch(nLanguage), nMatched, nLanguage);
}
// The address of this function is its identity in kRestatements. A caller that wraps it in a
// lambda shows the same text, but RestatesFailureHeading no longer recognises it.
std::string GetStrCannotUpdate(int nLanguage) { return GetText(kCannotUpdate, nLanguage); }
std::string GetStrDeviceRestarting(int nLanguage) { return GetText(kDeviceRestarting, nLanguage); }
std::string GetStrWaitingForDevice(int nLanguage) { return GetText(kWaitingForDevice, nLanguage); }
// Says that the wait goes on, so it belongs to a wait still in progress and not to its end. It can
// take the place of GetStrWaitingForDevice and give way to it again when the other device is gone.
std::string GetStrOtherDeviceConnected(int nLanguage) { return GetText(kOtherDeviceConnected, nLanguage); }
// For a chosen path that the file layer refuses as no plain file. Nothing has been read at that
// point, so the text makes no statement about contents, in contrast to GetStrFirmwareCorrupted.
std::string GetStrNotFirmwareFile(int nLanguage) { return GetText(kNotFirmwareFile, nLanguage); }
// States what was found on the device and not that the transfer failed, since the device has come
// back and answered with its earlier firmware.
std::string GetStrStillEarlierFirmware(int nLanguage) { return GetText(kStillEarlierFirmware, nLanguage); }

// Takes a name that is ready to be shown, for callers that have no model code or want another name
// than GetModelName gives. The view need only stay valid during the call, because the result is a
// string of its own.
std::string GetStrFirmwareNotForName(std::string_view displayName, int nLanguage) {
  // PickText chooses the column and FormatText fills its slot. With the name "X" the English
  // result is "Firmware not for X", and in Japanese the same call puts the name first:
  // "X用のファームウェアではありません".
  return FormatText(PickText(kFirmwareNotFor, nLanguage), {displayName});
}

// The variant for callers that hold a model code: it looks up the name and leaves the wording to
// GetStrFirmwareNotForName, so both give the same sentence for the same name.
std::string GetStrFirmwareNotFor(int nModel, int nLanguage) {
  // What GetModelName returns lives until the end of this full expression, which covers the whole
  // call, so passing it on as a view leaves nothing dangling.
  return GetStrFirmwareNotForName(GetModelName(nModel, 0), nLanguage);
}

// Here too both parameters are int, status first and language second. The status is shown as it is
// given, without a check of its range.
std::string GetStrFirmwareFileRefused(int nHttpStatus, int nLanguage) {
  // A status of 403 gives "The server refused to send the firmware file (HTTP 403)". The character
  // before the number is a no-break space, so a line break cannot part "HTTP" from its code.
  return FormatText(PickText(kFirmwareFileRefused, nLanguage), {IntText(nHttpStatus)});
}

// Works like GetStrFirmwareFileRefused but names the list, and its row ends with a full stop:
// status 503 gives "The server refused to send the firmware list (HTTP 503)."
std::string GetStrListRefused(int nHttpStatus, int nLanguage) {
  return FormatText(PickText(kListRefused, nLanguage), {IntText(nHttpStatus)});
}

namespace {

// Why a download of a firmware file failed, the reason after its heading; a
// server that answered is not a connection that failed.
std::string FirmwareFileFailureReason(const FileDownloadResult& result, int nLanguage) {
  // There is no default label, so a compiler that warns about unhandled enumerators points here
  // when DownloadOutcome gains a value. Without a case of its own, such a value would be reported
  // as a failed connection by the return at the end.
  switch (result.outcome) {
    // Must stay apart from the connection text: the outcome concerns the file being written here,
    // and blaming the server would send the user looking in the wrong place.
    case DownloadOutcome::kCannotWrite: return GetStrCannotOpenFile(nLanguage);
    // Reached for the update page only. BackupDownloadFailureText picks its own text for this
    // outcome before it calls this function.
    case DownloadOutcome::kNotOnServer: return GetStrFirmwareFileNotOnServer(nLanguage);
    // The one case that reads nHttpStatus; for the other outcomes the status does not influence
    // the text.
    case DownloadOutcome::kRefused: return GetStrFirmwareFileRefused(result.nHttpStatus, nLanguage);
    case DownloadOutcome::kEmpty: return GetStrFirmwareFileEmpty(nLanguage);
    // Differs from kBrokenOff below: here an answer came, but it is not a firmware file, whereas
    // there the file did not come whole.
    case DownloadOutcome::kNotTheFile: return GetStrFirmwareFileNotSent(nLanguage);
    case DownloadOutcome::kBrokenOff: return GetStrFirmwareFileBrokenOff(nLanguage);
    case DownloadOutcome::kTooLarge: return GetStrFirmwareFileTooLarge(nLanguage);
    // Success and cancelling have no reason to show, yet they are listed so that the switch names
    // each outcome. They would get the connection text, so callers should ask for a reason only
    // after a real failure.
    case DownloadOutcome::kDone:
    case DownloadOutcome::kCancelled:
    case DownloadOutcome::kNoConnection: break;
  }
  // The text for kNoConnection, and the fallback that makes the function return a string for any
  // value. It stands after the switch, so control cannot run off the end of the function.
  return GetStrCannotConnectServer(nLanguage);
}

}  // namespace

// Heading first, then the reason, both in the same language. For kEmpty in English the parts are
// "Failed to download latest firmware" and "The firmware file on the server is empty";
// JoinSentences makes one text of them.
std::string FirmwareDownloadFailureText(const FileDownloadResult& result, int nLanguage) {
  return JoinSentences(GetStrDownloadFailed(nLanguage), FirmwareFileFailureReason(result, nLanguage), nLanguage);
}

// Builds the message as FirmwareDownloadFailureText does, with the backup heading and one changed
// reason. With kNotOnServer the English reason is "No backup firmware on the server"; with
// kBrokenOff it is the shared "The download of the firmware file was interrupted."
std::string BackupDownloadFailureText(const FileDownloadResult& result, int nLanguage) {
  // A server that says the file is not there was reached: it has no backup.
  const std::string reason = result.outcome == DownloadOutcome::kNotOnServer
                                 ? GetStrNoBackupOnServer(nLanguage)
                                 : FirmwareFileFailureReason(result, nLanguage);
  // The override above has to be decided before this join, because afterwards heading and reason
  // are a single string.
  return JoinSentences(GetStrBackupDownloadFailed(nLanguage), reason, nLanguage);
}

// Gives the reason alone, for callers that put their own heading before it. An answer that has its
// own row comes back as a full sentence; the others get the plain connection text, so a caller
// that needs a finished sentence uses ServerListFailureText.
std::string ServerListFailureReason(const ServerListOutcome& outcome, int nLanguage) {
  // Like the switch over DownloadOutcome, this has no default, so a new ServerListAnswer can be
  // noticed at compile time and does not silently turn into a connection failure.
  switch (outcome.answer) {
    case ServerListAnswer::kNotOnServer: return GetStrListNotOnServer(nLanguage);
    // The status is used here alone; outcome.nHttpStatus need not hold anything meaningful for the
    // other answers.
    case ServerListAnswer::kRefused: return GetStrListRefused(outcome.nHttpStatus, nLanguage);
    case ServerListAnswer::kEmpty: return GetStrListEmpty(nLanguage);
    // An answer without a usable list, as opposed to kEmpty, where nothing is in it, and to
    // kBrokenOff, where it did not come whole.
    case ServerListAnswer::kNotAList: return GetStrListNotSent(nLanguage);
    case ServerListAnswer::kBrokenOff: return GetStrListBrokenOff(nLanguage);
    case ServerListAnswer::kTooLarge: return GetStrListTooLarge(nLanguage);
    // The one failure among the three labels that leave the switch; the next two stand for a list
    // that did arrive.
    case ServerListAnswer::kNoConnection:
    // A list without the model is no transport failure, so it has no text of its own here. On the
    // restore page BackupListFailureReason handles it before this function is called.
    case ServerListAnswer::kWithoutModel:
    case ServerListAnswer::kWithModel: break;
  }
  // Shared by the three answers that break out of the switch, and by any value without a case.
  // GetStrCannotConnectServer is returned as it is, without EndSentence.
  return GetStrCannotConnectServer(nLanguage);
}

// The restore page's version: it replaces the reason for a single answer and leaves the others to
// ServerListFailureReason, so both pages word the same server trouble alike.
std::string BackupListFailureReason(const ServerListOutcome& outcome, int nLanguage) {
  // Has to come first, because ServerListFailureReason would word kWithoutModel as a failed
  // connection although the server answered with a list. This text has no end mark, while the list
  // rows have one.
  if (outcome.answer == ServerListAnswer::kWithoutModel) return GetStrNoBackupOnServer(nLanguage);
  return ServerListFailureReason(outcome, nLanguage);
}

// Gives a text that stands alone, without a heading. The list rows bring their own end marks, so
// just one answer needs help here.
std::string ServerListFailureText(const ServerListOutcome& outcome, int nLanguage) {
  // GetStrCannotConnectServer is also used as a reason inside longer messages, so the sentence is
  // closed here, in the given language, and not in the shared text.
  if (outcome.answer == ServerListAnswer::kNoConnection) return EndSentence(GetStrCannotConnectServer(nLanguage), nLanguage);
  return ServerListFailureReason(outcome, nLanguage);
}

// Supplies no value for the slot of kPressButton, so it is up to the caller to deal with the
// "[%s]". The two functions below return finished instructions instead.
std::string GetStrPressButton(int nLanguage) { return GetText(kPressButton, nLanguage); }

// The caption comes from GetStrRestore and not from a word in the row, so the instruction keeps
// naming the button correctly if that text changes.
std::string GetStrPressRestore(int nLanguage) {
  // The braces pass a list with one value for the one slot. If GetStrRestore gives "Restore", the
  // English result is "Press the [Restore] button".
  return FormatText(PickText(kPressButton, nLanguage), {GetStrRestore(nLanguage)});
}

std::string GetStrPressUpdate(int nLanguage) {
  // Uses the same row with another caption, so the two instructions can differ only in what stands
  // between the brackets.
  return FormatText(PickText(kPressButton, nLanguage), {GetStrUpdate(nLanguage)});
}

// Nests two rows: the finished instruction of GetStrPressRestore becomes the value for
// kAfterLanguage.
std::string GetStrPressRestoreAfterLanguage(int nLanguage) {
  // The inner call must be complete before the outer one, as its result is the value. With the
  // caption "Restore" the English text grows from "Press the [Restore] button" to "Press the
  // [Restore] button after selecting voice prompt language".
  return FormatText(PickText(kAfterLanguage, nLanguage), {GetStrPressRestore(nLanguage)});
}

namespace {

// Reasons that tell the failure of a page's operation again in other words:
// on both firmware pages, that the firmware could not be written (the
// restore page writes the backup firmware as an update does).
struct Restatement {
  // The number of the page whose heading is meant: in the table below 3 goes with "Failed to
  // update firmware" and 4 with "Failed to restore firmware". There is no value for all pages, so
  // a reason that restates both headings needs two entries.
  int nPage;
  // Holds the getter itself and not its text, so the entry is valid for all languages. It has to
  // be comparable with ==, which std::function objects are not with each other.
  ReasonText reason;
};

// The quoted examples show what the page would say if heading and reason were both printed. A
// further getter that only repeats a heading needs a line here for each page on which it can
// appear; order does not matter, since the search stops at any match.
const Restatement kRestatements[] = {
    {3, GetStrCannotUpdate},        // "Failed to update firmware. Cannot update firmware"
    {3, GetStrCameraUpdateFailed},  // "Failed to update firmware. Camera firmware update failed"
    {4, GetStrCannotUpdate},        // "Failed to restore firmware. Cannot update firmware"
    {4, GetStrCameraUpdateFailed},  // "Failed to restore firmware. Camera firmware update failed"
};

}  // namespace

// Tells a page whether a reason would merely repeat its heading. The reason is neither called nor
// compared as text, so the answer does not depend on the language, and two different getters with
// equal wording would still count as different.
bool RestatesFailureHeading(int nPage, const std::function<std::string(int nLanguage)>& reason) {
  // target gives a pointer only when the stored callable has exactly the type ReasonText. For a
  // getter stored directly that is its function pointer; for a lambda, a bind result or an empty
  // std::function it is null.
  const ReasonText* text = reason.target<ReasonText>();
  // A reason of unknown make counts as telling something new, so it is kept and not suppressed.
  // The check must also come before the comparison below, which reads through the pointer.
  if (text == nullptr) return false;
  // Page and getter must both match: GetStrCannotUpdate gives true for pages 3 and 4, but false
  // for page 5, and GetStrNotFirmwareFile gives false on each page.
  return std::ranges::any_of(kRestatements, [&](const Restatement& r) { return r.nPage == nPage && r.reason == *text; });
}

// Lets other code walk over the rows without naming them one by one. The span refers to an array
// with static storage, so it stays valid for the whole run, and neither the pointers nor the rows
// can be changed through it.
std::span<const TextRow* const> FirmwareTextRows() { return kAllRows; }
