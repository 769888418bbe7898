/*
 * Keeps the shell's own messages as constant rows, one text per language, and hands them out as
 * strings by language number. A getter passes its row and nLanguage on to GetText and returns the
 * result with the slots (%s, %d) still open, so the caller fills them in the order in which they
 * stand. UpdateDownloadFailureText works a level higher: it picks the message for a download's
 * outcome and fills the one slot that needs it. ShellTextRows gives out the rows themselves, for
 * code that goes through all the texts rather than asking for one. Nothing here changes at run
 * time, so the calls need no order among themselves.
 */
#include "app/ShellTexts.h"

#include "platform/WebDownload.h"
#include "text/Format.h"
#include "text/Language.h"
#include "text/Texts.h"

namespace {

// The languages stand in one fixed order, which every row here follows: English, French, German,
// Italian, Japanese, Korean, Spanish, Dutch, Russian, Chinese, Finnish, Czech, Polish. A text in
// the wrong place is shown to users of another language, and a check that counts texts does not
// notice it. Neighbouring literals with no comma between them join into one text, so the 39
// literals here make 13 texts of three literals each; a comma put after the first line of a
// language would split its text and shift all that follow.
constexpr TextRow kAppUpdatePrompt = {
    "Newer version of %s is available. Would you like to update %s to v%d.%d%s?\n\n"
    "Pressing the [%s] button will download the update file and show where it is saved.\n"
    "Pressing the [%s] button will start %s v%d.%d%s without updating.",
    "Une nouvelle version de %s est disponible. Voulez-vous mettre à jour %s vers la v%d.%d%s\u00A0?\n\n"
    "Le bouton [%s] télécharge le fichier de mise à jour et indique où il est enregistré.\n"
    "Le bouton [%s] démarre %s v%d.%d%s sans mise à jour.",
    "Eine neuere Version von %s ist verfügbar. Möchten Sie %s auf v%d.%d%s aktualisieren?\n\n"
    "Die Schaltfläche [%s] lädt die Update-Datei herunter und zeigt, wo sie gespeichert ist.\n"
    "Die Schaltfläche [%s] startet %s v%d.%d%s ohne Update.",
    "È disponibile una versione più recente di %s. Aggiornare %s alla v%d.%d%s?\n\n"
    "Il pulsante [%s] scarica il file di aggiornamento e indica dove è stato salvato.\n"
    "Il pulsante [%s] avvia %s v%d.%d%s senza aggiornare.",
    "%sの新しいバージョンがあります。%sをv%d.%d%sに更新しますか？\n\n"
    "[%s]ボタンを押すと、更新ファイルをダウンロードして保存先を表示します。\n"
    "[%s]ボタンを押すと、更新せずに%s v%d.%d%sを起動します。",
    "%s의 새 버전이 있습니다. %s을(를) v%d.%d%s(으)로 업데이트하시겠습니까?\n\n"
    "[%s] 버튼을 누르면 업데이트 파일을 다운로드하고 저장 위치를 표시합니다.\n"
    "[%s] 버튼을 누르면 업데이트하지 않고 %s v%d.%d%s을(를) 시작합니다.",
    "Hay una versión más reciente de %s. ¿Desea actualizar %s a la v%d.%d%s?\n\n"
    "El botón [%s] descarga el archivo de actualización e indica dónde se ha guardado.\n"
    "El botón [%s] inicia %s v%d.%d%s sin actualizar.",
    "Er is een nieuwere versie van %s beschikbaar. Wilt u %s bijwerken naar v%d.%d%s?\n\n"
    "Met de knop [%s] wordt het updatebestand gedownload en ziet u waar het is opgeslagen.\n"
    "Met de knop [%s] start u %s v%d.%d%s zonder bij te werken.",
    "Доступна новая версия %s. Обновить %s до v%d.%d%s?\n\n"
    "Кнопка [%s] загрузит файл обновления и покажет, где он сохранён.\n"
    "Кнопка [%s] запустит %s v%d.%d%s без обновления.",
    "%s 有新版本可用。是否将 %s 更新到 v%d.%d%s？\n\n"
    "按 [%s] 按钮将下载更新文件并显示其保存位置。\n"
    "按 [%s] 按钮将启动 %s v%d.%d%s 而不进行更新。",
    "Ohjelmasta %s on saatavilla uudempi versio. Haluatko päivittää ohjelman %s versioon v%d.%d%s?\n\n"
    "[%s]-painike lataa päivitystiedoston ja näyttää, mihin se on tallennettu.\n"
    "[%s]-painike käynnistää ohjelman %s v%d.%d%s päivittämättä.",
    "Je k dispozici novější verze programu %s. Chcete aktualizovat %s na verzi v%d.%d%s?\n\n"
    "Tlačítko [%s] stáhne soubor aktualizace a ukáže, kam byl uložen.\n"
    "Tlačítko [%s] spustí %s v%d.%d%s bez aktualizace.",
    "Dostępna jest nowsza wersja programu %s. Czy chcesz zaktualizować %s do wersji v%d.%d%s?\n\n"
    "Przycisk [%s] pobierze plik aktualizacji i pokaże, gdzie został zapisany.\n"
    "Przycisk [%s] uruchomi %s v%d.%d%s bez aktualizacji.",
};

// Shown while the download runs. It has no slot for a percentage or a file name, so it can be
// displayed as it is, without going through FormatText. Like the other sentences of this file it
// carries its own closing mark, which is the ideographic full stop in Japanese and Chinese.
constexpr TextRow kDownloadingUpdate = {
    "Downloading the update file.",
    "Téléchargement du fichier de mise à jour.",
    "Die Update-Datei wird heruntergeladen.",
    "Download del file di aggiornamento in corso.",
    "更新ファイルをダウンロードしています。",
    "업데이트 파일을 다운로드하는 중입니다.",
    "Descargando el archivo de actualización.",
    "Het updatebestand wordt gedownload.",
    "Загрузка файла обновления.",
    "正在下载更新文件。",
    "Päivitystiedostoa ladataan.",
    "Stahování souboru aktualizace.",
    "Pobieranie pliku aktualizacji.",
};

// Reports the download alone: nothing has been installed at this point, and the text does not
// claim it. Where the file went is told by kUpdateSavedAs, which keeps the promise made in the
// update prompt that the place will be shown.
constexpr TextRow kDownloadedUpdate = {
    "Successfully downloaded the update file.",
    "Le fichier de mise à jour a été téléchargé.",
    "Die Update-Datei wurde erfolgreich heruntergeladen.",
    "File di aggiornamento scaricato correttamente.",
    "更新ファイルのダウンロードが完了しました。",
    "업데이트 파일을 다운로드했습니다.",
    "El archivo de actualización se ha descargado correctamente.",
    "Het updatebestand is gedownload.",
    "Файл обновления успешно загружен.",
    "更新文件下载成功。",
    "Päivitystiedosto ladattiin onnistuneesti.",
    "Soubor aktualizace byl úspěšně stažen.",
    "Plik aktualizacji został pobrany.",
};

constexpr TextRow kUpdateSavedAs = {
    "The update file has been saved as:\n%s\n\nClose this program before installing the update.",
    "Le fichier de mise à jour a été enregistré sous\u00A0:\n%s\n\nFermez ce programme avant d'installer la mise à jour.",
    "Die Update-Datei wurde gespeichert unter:\n%s\n\nSchließen Sie dieses Programm, bevor Sie das Update installieren.",
    "Il file di aggiornamento è stato salvato come:\n%s\n\nChiudere questo programma prima di installare l'aggiornamento.",
    "更新ファイルを次の場所に保存しました：\n%s\n\n更新をインストールする前に、このプログラムを終了してください。",
    "업데이트 파일을 다음 위치에 저장했습니다.\n%s\n\n업데이트를 설치하기 전에 이 프로그램을 종료하십시오.",
    "El archivo de actualización se ha guardado como:\n%s\n\nCierre este programa antes de instalar la actualización.",
    "Het updatebestand is opgeslagen als:\n%s\n\nSluit dit programma voordat u de update installeert.",
    "Файл обновления сохранён как:\n%s\n\nЗакройте эту программу перед установкой обновления.",
    "更新文件已保存为：\n%s\n\n安装更新前请关闭本程序。",
    "Päivitystiedosto on tallennettu nimellä:\n%s\n\nSulje tämä ohjelma ennen päivityksen asentamista.",
    "Soubor aktualizace byl uložen jako:\n%s\n\nPřed instalací aktualizace tento program zavřete.",
    "Plik aktualizacji został zapisany jako:\n%s\n\nZamknij ten program przed zainstalowaniem aktualizacji.",
};

// Why the update file could not be downloaded, when the server answered.
constexpr TextRow kUpdateNotOnServer = {
    "The update file is not on the server.",
    "Le fichier de mise à jour n'est pas sur le serveur.",
    "Die Update-Datei liegt nicht auf dem Server.",
    "Il file di aggiornamento non è presente sul server.",
    "更新ファイルがサーバーにありません。",
    "업데이트 파일이 서버에 없습니다.",
    "El archivo de actualización no está en el servidor.",
    "Het updatebestand staat niet op de server.",
    "Файла обновления нет на сервере.",
    "服务器上没有更新文件。",
    "Päivitystiedostoa ei ole palvelimella.",
    "Soubor aktualizace na serveru není.",
    "Pliku aktualizacji nie ma na serwerze.",
};

// The slot is the server's HTTP status code.
constexpr TextRow kUpdateRefused = {
    "The server refused to send the update file (HTTP\u00A0%s).",
    "Le serveur a refusé d'envoyer le fichier de mise à jour (HTTP\u00A0%s).",
    "Der Server hat das Senden der Update-Datei abgelehnt (HTTP\u00A0%s).",
    "Il server ha rifiutato di inviare il file di aggiornamento (HTTP\u00A0%s).",
    "サーバーが更新ファイルの送信を拒否しました (HTTP\u00A0%s)。",
    "서버가 업데이트 파일 전송을 거부했습니다(HTTP\u00A0%s).",
    "El servidor se ha negado a enviar el archivo de actualización (HTTP\u00A0%s).",
    "De server heeft het verzenden van het updatebestand geweigerd (HTTP\u00A0%s).",
    "Сервер отказался передать файл обновления (HTTP\u00A0%s).",
    "服务器拒绝发送更新文件 (HTTP\u00A0%s)。",
    "Palvelin kieltäytyi lähettämästä päivitystiedostoa (HTTP\u00A0%s).",
    "Server odmítl odeslat soubor aktualizace (HTTP\u00A0%s).",
    "Serwer odmówił wysłania pliku aktualizacji (HTTP\u00A0%s).",
};

// For a file that is there but has no content, which is told apart from a file that is missing
// (kUpdateNotOnServer) and from one that came only in part (kUpdateBrokenOff). It has no slot.
constexpr TextRow kUpdateEmpty = {
    "The update file on the server is empty.",
    "Le fichier de mise à jour sur le serveur est vide.",
    "Die Update-Datei auf dem Server ist leer.",
    "Il file di aggiornamento sul server è vuoto.",
    "サーバー上の更新ファイルが空です。",
    "서버의 업데이트 파일이 비어 있습니다.",
    "El archivo de actualización del servidor está vacío.",
    "Het updatebestand op de server is leeg.",
    "Файл обновления на сервере пуст.",
    "服务器上的更新文件为空。",
    "Palvelimella oleva päivitystiedosto on tyhjä.",
    "Soubor aktualizace na serveru je prázdný.",
    "Plik aktualizacji na serwerze jest pusty.",
};

// The server answered with a whole body that is not a file of the format
// its name announces (a portal's page, an archive cut short).
constexpr TextRow kUpdateNotSent = {
    "The server did not send an update file.",
    "Le serveur n'a pas envoyé de fichier de mise à jour.",
    "Der Server hat keine Update-Datei gesendet.",
    "Il server non ha inviato un file di aggiornamento.",
    "サーバーから更新ファイルが送信されませんでした。",
    "서버가 업데이트 파일을 보내지 않았습니다.",
    "El servidor no ha enviado un archivo de actualización.",
    "De server heeft geen updatebestand verzonden.",
    "Сервер не передал файл обновления.",
    "服务器未发送更新文件。",
    "Palvelin ei lähettänyt päivitystiedostoa.",
    "Server neodeslal soubor aktualizace.",
    "Serwer nie wysłał pliku aktualizacji.",
};

// The server answered, but the update file did not come whole.
constexpr TextRow kUpdateBrokenOff = {
    "The download of the update file was interrupted.",
    "Le téléchargement du fichier de mise à jour a été interrompu.",
    "Das Herunterladen der Update-Datei wurde unterbrochen.",
    "Il download del file di aggiornamento è stato interrotto.",
    "更新ファイルのダウンロードが中断されました。",
    "업데이트 파일 다운로드가 중단되었습니다.",
    "La descarga del archivo de actualización se ha interrumpido.",
    "Het downloaden van het updatebestand is onderbroken.",
    "Загрузка файла обновления прервана.",
    "更新文件的下载已中断。",
    "Päivitystiedoston lataus keskeytyi.",
    "Stahování souboru aktualizace bylo přerušeno.",
    "Pobieranie pliku aktualizacji zostało przerwane.",
};

// The server answered with an update file longer than a download takes.
constexpr TextRow kUpdateTooLarge = {
    "The update file on the server is too large.",
    "Le fichier de mise à jour sur le serveur est trop volumineux.",
    "Die Update-Datei auf dem Server ist zu groß.",
    "Il file di aggiornamento sul server è troppo grande.",
    "サーバー上の更新ファイルが大きすぎます。",
    "서버의 업데이트 파일이 너무 큽니다.",
    "El archivo de actualización del servidor es demasiado grande.",
    "Het updatebestand op de server is te groot.",
    "Файл обновления на сервере слишком велик.",
    "服务器上的更新文件过大。",
    "Palvelimella oleva päivitystiedosto on liian suuri.",
    "Soubor aktualizace na serveru je příliš velký.",
    "Plik aktualizacji na serwerze jest za duży.",
};

// The only row laid out several texts to a line: five, five and three, read from left to right, in
// the same language order as the others. The sixth text, first on the second line, is therefore
// the Korean one. It is a caption and not a sentence, so it has no closing mark, and it is in
// capitals where the script has them; the translations are kept short for the same reason.
constexpr TextRow kOpenFolder = {
    "OPEN FOLDER",     "OUVRIR DOSSIER", "ORDNER ÖFFNEN", "APRI CARTELLA", "フォルダーを開く",
    "폴더 열기",       "ABRIR CARPETA",  "MAP OPENEN",    "ОТКРЫТЬ ПАПКУ", "打开文件夹",
    "AVAA KANSIO",     "OTEVŘÍT SLOŽKU", "POKAŻ FOLDER",
};

// One slot, the path of the saved log, last in the text and on its own line. Nothing follows the
// path, not even a full stop, so it can be read or copied without a mark that is not part of it.
constexpr TextRow kLogSaved = {
    "The diagnostic log has been saved as:\n%s",
    "Le journal de diagnostic a été enregistré sous\u00A0:\n%s",
    "Das Diagnoseprotokoll wurde gespeichert unter:\n%s",
    "Il registro diagnostico è stato salvato come:\n%s",
    "診断ログを次の場所に保存しました：\n%s",
    "진단 로그를 다음 위치에 저장했습니다.\n%s",
    "El registro de diagnóstico se ha guardado como:\n%s",
    "Het diagnoselogboek is opgeslagen als:\n%s",
    "Журнал диагностики сохранён как:\n%s",
    "诊断日志已保存为：\n%s",
    "Diagnostiikkaloki on tallennettu nimellä:\n%s",
    "Diagnostický protokol byl uložen jako:\n%s",
    "Dziennik diagnostyczny został zapisany jako:\n%s",
};

// The report's file type in its Save dialog. The pattern stands in ASCII
// parentheses at the end in every language: the file dialogs read it there.
constexpr TextRow kLogFilter = {
    "Diagnostic Log Files(*.ovmgrlog)",
    "Fichiers de journal de diagnostic (*.ovmgrlog)",
    "Diagnoseprotokolldateien (*.ovmgrlog)",
    "File del registro diagnostico (*.ovmgrlog)",
    "診断ログファイル (*.ovmgrlog)",
    "진단 로그 파일 (*.ovmgrlog)",
    "Archivos de registro de diagnóstico (*.ovmgrlog)",
    "Diagnoselogboekbestanden (*.ovmgrlog)",
    "Файлы журнала диагностики (*.ovmgrlog)",
    "诊断日志文件 (*.ovmgrlog)",
    "Diagnostiikkalokitiedostot (*.ovmgrlog)",
    "Soubory diagnostického protokolu (*.ovmgrlog)",
    "Pliki dziennika diagnostycznego (*.ovmgrlog)",
};

// The slot is the path that was tried, not a reason for the failure: the text has no place for an
// error code. The advice after the blank line offers the user a way on, which is to save again in
// another folder. In some languages the text is one literal and in others two joined ones; only
// the commas count, and they still give 13 texts.
constexpr TextRow kLogNotSaved = {
    "The diagnostic log could not be saved as:\n%s\n\nChoose a folder in which you may create files.",
    "Impossible d'enregistrer le journal de diagnostic sous\u00A0:\n%s\n\n"
    "Choisissez un dossier dans lequel vous pouvez créer des fichiers.",
    "Das Diagnoseprotokoll konnte nicht gespeichert werden unter:\n%s\n\n"
    "Wählen Sie einen Ordner, in dem Sie Dateien anlegen dürfen.",
    "Impossibile salvare il registro diagnostico come:\n%s\n\n"
    "Selezionare una cartella in cui è possibile creare file.",
    "診断ログを次の場所に保存できませんでした：\n%s\n\nファイルを作成できるフォルダーを選択してください。",
    "진단 로그를 다음 위치에 저장하지 못했습니다.\n%s\n\n파일을 만들 수 있는 폴더를 선택하십시오.",
    "No se ha podido guardar el registro de diagnóstico como:\n%s\n\n"
    "Seleccione una carpeta en la que pueda crear archivos.",
    "Het diagnoselogboek kon niet worden opgeslagen als:\n%s\n\nKies een map waarin u bestanden mag maken.",
    "Не удалось сохранить журнал диагностики как:\n%s\n\nВыберите папку, в которой можно создавать файлы.",
    "无法将诊断日志保存为：\n%s\n\n请选择可以创建文件的文件夹。",
    "Diagnostiikkalokia ei voitu tallentaa nimellä:\n%s\n\nValitse kansio, johon voit luoda tiedostoja.",
    "Diagnostický protokol se nepodařilo uložit jako:\n%s\n\nVyberte složku, do které můžete vytvářet soubory.",
    "Nie udało się zapisać dziennika diagnostycznego jako:\n%s\n\nWybierz folder, w którym możesz tworzyć pliki.",
};

// Names exactly what is lost: the language, the device model and the folder. If the program comes
// to keep another choice of the user's in that file, this list has to grow in every language. The
// words before the colon (before the first full stop in Japanese and Korean) are the same as in
// kSettingsNotSavedShort, so a change of wording there belongs in both rows.
constexpr TextRow kSettingsNotSaved = {
    "The settings file cannot be saved: the language, device model and folder you choose are not kept when "
    "the program closes.",
    "Le fichier de réglages ne peut pas être enregistré\u00A0: la langue, le modèle d'appareil et le dossier choisis "
    "ne seront pas conservés à la fermeture du programme.",
    "Die Einstellungsdatei kann nicht gespeichert werden: Die gewählte Sprache, das Gerätemodell und der Ordner "
    "gehen beim Schließen des Programms verloren.",
    "Il file delle impostazioni non può essere salvato: la lingua, il modello del dispositivo e la cartella "
    "scelti non verranno conservati alla chiusura del programma.",
    "設定ファイルを保存できません。選択した言語、デバイスのモデル、フォルダーは、プログラムを閉じると保持されません。",
    "설정 파일을 저장할 수 없습니다. 선택한 언어, 장치 모델 및 폴더는 프로그램을 닫으면 유지되지 않습니다.",
    "No se puede guardar el archivo de ajustes: el idioma, el modelo de dispositivo y la carpeta elegidos no se "
    "conservarán al cerrar el programa.",
    "Het instellingenbestand kan niet worden opgeslagen: de gekozen taal, het apparaatmodel en de map worden niet "
    "bewaard wanneer het programma sluit.",
    "Не удаётся сохранить файл настроек: выбранные язык, модель устройства и папка будут потеряны после закрытия "
    "программы.",
    "无法保存设置文件：所选的语言、设备型号和文件夹在程序关闭后不会保留。",
    "Asetustiedostoa ei voi tallentaa: valittua kieltä, laitemallia ja kansiota ei säilytetä, kun ohjelma "
    "suljetaan.",
    "Soubor nastavení nelze uložit: zvolený jazyk, model zařízení a složka se po zavření programu neuchovají.",
    "Nie można zapisać pliku ustawień: wybrany język, model urządzenia i folder nie zostaną zachowane po "
    "zamknięciu programu.",
};

// The notice's first sentence, for a status box that has no room for all
// of it below another line.
constexpr TextRow kSettingsNotSavedShort = {
    "The settings file cannot be saved.",
    "Le fichier de réglages ne peut pas être enregistré.",
    "Die Einstellungsdatei kann nicht gespeichert werden.",
    "Il file delle impostazioni non può essere salvato.",
    "設定ファイルを保存できません。",
    "설정 파일을 저장할 수 없습니다.",
    "No se puede guardar el archivo de ajustes.",
    "Het instellingenbestand kan niet worden opgeslagen.",
    "Не удаётся сохранить файл настроек.",
    "无法保存设置文件。",
    "Asetustiedostoa ei voi tallentaa.",
    "Soubor nastavení nelze uložit.",
    "Nie można zapisać pliku ustawień.",
};

// Tells the user that a close has been accepted but put off until the running operation is over.
// It gives no time and offers no choice, so it has neither a slot nor a button name to keep in
// step with.
constexpr TextRow kClosesAfterOperation = {
    "The program closes once the current operation has ended.",
    "Le programme se fermera une fois l'opération en cours terminée.",
    "Das Programm wird geschlossen, sobald der laufende Vorgang beendet ist.",
    "Il programma si chiuderà al termine dell'operazione in corso.",
    "実行中の処理が終わると、プログラムを閉じます。",
    "실행 중인 작업이 끝나면 프로그램이 닫힙니다.",
    "El programa se cerrará cuando termine la operación en curso.",
    "Het programma sluit zodra de lopende bewerking is voltooid.",
    "Программа закроется после завершения текущей операции.",
    "当前操作结束后，程序将关闭。",
    "Ohjelma suljetaan, kun käynnissä oleva toiminto on päättynyt.",
    "Program se zavře, jakmile skončí probíhající operace.",
    "Program zostanie zamknięty po zakończeniu trwającej operacji.",
};

// A link, a mail address or a folder that no program could be started to
// open (the address or path on its own line).
constexpr TextRow kNotOpened = {
    "No program to open this could be started:\n%s",
    "Aucun programme n'a pu être démarré pour ouvrir ceci\u00A0:\n%s",
    "Es konnte kein Programm gestartet werden, das dies öffnet:\n%s",
    "Non è stato possibile avviare alcun programma per aprire quanto segue:\n%s",
    "次を開くプログラムを起動できませんでした：\n%s",
    "다음을 열 프로그램을 시작하지 못했습니다.\n%s",
    "No se ha podido iniciar ningún programa para abrir lo siguiente:\n%s",
    "Er kon geen programma worden gestart om dit te openen:\n%s",
    "Не удалось запустить программу, чтобы открыть:\n%s",
    "无法启动用于打开以下内容的程序：\n%s",
    "Mitään ohjelmaa ei voitu käynnistää tämän avaamiseksi:\n%s",
    "Nepodařilo se spustit žádný program, který by toto otevřel:\n%s",
    "Nie udało się uruchomić żadnego programu, aby to otworzyć:\n%s",
};

// Every text exists in all 13 languages.
static_assert(AllRowsComplete(kAppUpdatePrompt,
                              kDownloadingUpdate,
                              kDownloadedUpdate,
                              kUpdateSavedAs,
                              kUpdateNotOnServer,
                              kUpdateRefused,
                              kUpdateEmpty,
                              kUpdateNotSent,
                              kUpdateBrokenOff,
                              kUpdateTooLarge,
                              kOpenFolder,
                              kLogSaved,
                              kLogNotSaved,
                              kLogFilter,
                              kSettingsNotSaved,
                              kSettingsNotSavedShort,
                              kClosesAfterOperation,
                              kNotOpened));

// The same 18 rows as in the static_assert above, but as pointers that can be walked at run time.
// The two lists are written by hand and independently of each other: a new row has to go into
// both, since a getter works without either, and a row left out here is simply not seen by the
// callers of ShellTextRows. Pointers are enough, as the rows are constants that live as long as
// the program.
const TextRow* const kAllRows[] = {
    &kAppUpdatePrompt,
    &kDownloadingUpdate,
    &kDownloadedUpdate,
    &kUpdateSavedAs,
    &kUpdateNotOnServer,
    &kUpdateRefused,
    &kUpdateEmpty,
    &kUpdateNotSent,
    &kUpdateBrokenOff,
    &kUpdateTooLarge,
    &kOpenFolder,
    &kLogSaved,
    &kLogNotSaved,
    &kLogFilter,
    &kSettingsNotSaved,
    &kSettingsNotSavedShort,
    &kClosesAfterOperation,
    &kNotOpened,
};

}  // namespace

std::string GetStrAppUpdatePrompt(int nLanguage) { return GetText(kAppUpdatePrompt, nLanguage); }
std::string GetStrDownloadingUpdate(int nLanguage) { return GetText(kDownloadingUpdate, nLanguage); }
std::string GetStrDownloadedUpdate(int nLanguage) { return GetText(kDownloadedUpdate, nLanguage); }
// The path slot is still open in the result: the caller has to fill it before showing the text.
std::string GetStrUpdateSavedAs(int nLanguage) { return GetText(kUpdateSavedAs, nLanguage); }
std::string GetStrUpdateNotOnServer(int nLanguage) { return GetText(kUpdateNotOnServer, nLanguage); }
// Leaves the slot for the HTTP status open. UpdateDownloadFailureText fills it; any other caller
// has to do so itself.
std::string GetStrUpdateRefused(int nLanguage) { return GetText(kUpdateRefused, nLanguage); }
std::string GetStrUpdateEmpty(int nLanguage) { return GetText(kUpdateEmpty, nLanguage); }
std::string GetStrUpdateNotSent(int nLanguage) { return GetText(kUpdateNotSent, nLanguage); }
std::string GetStrUpdateBrokenOff(int nLanguage) { return GetText(kUpdateBrokenOff, nLanguage); }
std::string GetStrUpdateTooLarge(int nLanguage) { return GetText(kUpdateTooLarge, nLanguage); }

// Turns the outcome of a download into one finished sentence for the user. Outcomes with a message
// of their own return from inside the switch, and the rest leave it for the connection message at
// the end. The result has no open slots of this file's rows, so it is shown as it is and not
// formatted again.
std::string UpdateDownloadFailureText(const FileDownloadResult& result, int nLanguage) {
  switch (result.outcome) {
    // The fault lies on this computer and not with the server, so the text is the general one
    // about a file that cannot be opened. That text comes from outside this file, so it goes
    // through EndSentence with the language; the rows of this file already end as sentences and
    // are returned directly.
    case DownloadOutcome::kCannotWrite: return EndSentence(GetStrCannotOpenFile(nLanguage), nLanguage);
    case DownloadOutcome::kEmpty: return GetStrUpdateEmpty(nLanguage);
    case DownloadOutcome::kNotOnServer: return GetStrUpdateNotOnServer(nLanguage);
    // The only outcome whose text needs a value from the result. The slot is %s and not %d, so the
    // number is turned into text first: a status of 403 gives "(HTTP 403)" at the end of the
    // sentence, with a no-break space that keeps the two together on one line.
    case DownloadOutcome::kRefused: return FormatText(GetStrUpdateRefused(nLanguage), {IntText(result.nHttpStatus)});
    case DownloadOutcome::kNotTheFile: return GetStrUpdateNotSent(nLanguage);
    case DownloadOutcome::kBrokenOff: return GetStrUpdateBrokenOff(nLanguage);
    case DownloadOutcome::kTooLarge: return GetStrUpdateTooLarge(nLanguage);
    // These three are listed by name instead of under a default label, so a compiler that warns
    // about unhandled enumerators can point here when DownloadOutcome gets a new one. Of the three
    // only kNoConnection is a failure to report: a caller sorts out kDone and kCancelled before
    // asking for a text, because they too would get the connection message.
    case DownloadOutcome::kDone:
    case DownloadOutcome::kCancelled:
    case DownloadOutcome::kNoConnection: break;
  }
  // Placed after the switch, so the function returns a text on every path, even for a value that
  // matches no case. The sentence is borrowed and ended in the same way as the one for
  // kCannotWrite.
  return EndSentence(GetStrCannotConnectServer(nLanguage), nLanguage);
}

std::string GetStrOpenFolder(int nLanguage) { return GetText(kOpenFolder, nLanguage); }
// The result still has its slot for the path, as has that of the next getter; which of the two
// applies depends on how the save ended, and the same path fits both.
std::string GetStrDiagnosticLogSaved(int nLanguage) { return GetText(kLogSaved, nLanguage); }
std::string GetStrDiagnosticLogNotSaved(int nLanguage) { return GetText(kLogNotSaved, nLanguage); }
// Meant for a file dialog and not for a message box: the extension in the parentheses is the same
// in every language, and only the words before it are translated.
std::string GetStrDiagnosticLogFilter(int nLanguage) { return GetText(kLogFilter, nLanguage); }
std::string GetStrSettingsNotSaved(int nLanguage) { return GetText(kSettingsNotSaved, nLanguage); }
std::string GetStrSettingsNotSavedShort(int nLanguage) { return GetText(kSettingsNotSavedShort, nLanguage); }
std::string GetStrClosesAfterOperation(int nLanguage) { return GetText(kClosesAfterOperation, nLanguage); }
// The slot takes whatever was to be opened, an address or a path. The sentence says "this" and
// does not name its kind, so one text serves all of them.
std::string GetStrNotOpened(int nLanguage) { return GetText(kNotOpened, nLanguage); }

// A view of the array, not a copy: it stays valid for the whole run, and its length follows
// kAllRows by itself. Both the pointers and the rows are const, so a caller can read the texts but
// not change them.
std::span<const TextRow* const> ShellTextRows() { return kAllRows; }
