// Texts of the device settings page. Columns: English, French, German,
// Italian, Japanese, Korean, Spanish, Dutch, Russian, Chinese, Finnish,
// Czech, Polish. Setting names in brackets are the setting's label in the
// same language; option words are those of the page's option lists.

#include "settings/DeviceSettingTexts.h"

#include <array>
#include <cstddef>

#include "device/DeviceProfile.h"
#include "text/Format.h"
#include "text/TextTables.h"
#include "text/Texts.h"

namespace {

// Caption of the DEFAULT button, handed out by DefaultLabel. Adjacent literals join into one
// string and a comma ends a language, here as in the rows below: a lost comma would merge two
// captions, pull the later languages one column forward and leave the last column without text,
// which the AllRowsComplete assertion is there to catch. The caption has no bracketed heading, no
// slot and no line break. AllHelpShapesMatch does not read this row, so that check would not
// notice a break or a "%s" slipping into a caption.
constexpr TextRow kDefaultLabel = {
    "DEFAULT",
    "PAR DÉFAUT",
    "STANDARD",
    "PREDEFINITO",
    "デフォルト",
    "기본값",
    "ESTÁNDAR",
    "STANDAARD",
    "СТАНДАРТ",
    "默认",
    "OLETUS",
    "VÝCHOZÍ",
    "DOMYŚLNE",
};

// Shown on two lines below the enhanced data rate row.
constexpr TextRow kNoteOnboardAudio = {
    "Please disable EDR when the headset is used with the factory-fitted Bluetooth audio system of a "
    "motorcycle.",
    "Désactivez l'EDR lorsque le casque est utilisé avec le système audio Bluetooth d'origine d'une "
    "moto.",
    "Bitte deaktivieren Sie EDR, wenn das Headset mit dem werkseitig eingebauten "
    "Bluetooth-Audiosystem eines Motorrads verwendet wird.",
    "Disattivare l'EDR quando l'auricolare viene utilizzato con il sistema audio Bluetooth di serie "
    "di una moto.",
    "バイク純正のBluetoothオーディオシステムと使う場合は、EDRを無効にしてください。",
    "오토바이 순정 블루투스 오디오 시스템과 함께 사용할 때는 EDR을 비활성화하십시오.",
    "Desactive el EDR cuando utilice el auricular con el sistema de audio Bluetooth de serie de una "
    "motocicleta.",
    "Schakel EDR uit wanneer de headset wordt gebruikt met het af fabriek ingebouwde "
    "Bluetooth-audiosysteem van een motorfiets.",
    "Отключите EDR, если гарнитура используется со штатной аудиосистемой Bluetooth мотоцикла.",
    "当耳机与摩托车原厂配备的蓝牙音响系统一起使用时，请禁用 EDR。",
    "Poista EDR käytöstä, kun kuuloketta käytetään moottoripyörän tehdasasenteisen "
    "Bluetooth-äänijärjestelmän kanssa.",
    "Pokud headset používáte s továrně montovaným audiosystémem Bluetooth motocyklu, vypněte EDR.",
    "Wyłącz EDR, gdy zestaw słuchawkowy jest używany z fabrycznym systemem audio Bluetooth motocykla.",
};

// A single line without heading or slot; NoteRestartText returns it as it stands. Its length
// matters: the page shows it on one line and shortens it where it does not fit, so a wordier
// translation makes the "..." button necessary sooner. The French column has a no-break space
// before the colon, written as an escape so that it can be told from a plain space in the source.
// Japanese and Chinese use the full-width colon. AllHelpShapesMatch checks this row separately,
// because it has no SettingHelp value and is not in kHelpRows.
constexpr TextRow kNoteRestart = {
    "NOTE: Changes will be applied after device restarts.",
    "REMARQUE\u00A0: les modifications seront appliquées après le redémarrage de l'appareil.",
    "HINWEIS: Die Änderungen werden nach dem Neustart des Geräts wirksam.",
    "NOTA: le modifiche verranno applicate al riavvio del dispositivo.",
    "注：変更はデバイスの再起動後に適用されます。",
    "참고: 변경 사항은 장치를 다시 시작한 후에 적용됩니다.",
    "NOTA: los cambios se aplicarán cuando se reinicie el dispositivo.",
    "OPMERKING: wijzigingen gelden na het herstarten van het apparaat.",
    "ПРИМЕЧАНИЕ: изменения вступят в силу после перезапуска устройства.",
    "注意：更改将在设备重新启动后生效。",
    "HUOMAUTUS: Muutokset tulevat voimaan, kun laite käynnistetään uudelleen.",
    "POZNÁMKA: Změny se projeví po restartu zařízení.",
    "UWAGA: zmiany zostaną zastosowane po ponownym uruchomieniu urządzenia.",
};

// English texts that some languages show as they are.
constexpr const char* kHelpAudioMixingShortEn = "[Concurrent Audio]\n"
    "The Concurrent Audio function allows you to simultaneously listen to audio coming from "
    "different sources.";
// Stands in three columns of kHelpVoxSensitivityShort: English, Czech and Polish. An edit here
// changes what users of all three languages read, while the other ten have their own wording and
// must be brought in line by hand. The scale is told from the top, 5 being the most sensitive and
// 1 the least, as in those translations. The one line break comes after the heading; a second one
// here would no longer agree with the ten translated columns.
constexpr const char* kHelpVoxSensitivityShortEn = "[VOX Sensitivity]\n"
    "Setting of the sensitivity level for phone VOX and intercom VOX, from 5 (highest level of "
    "sensitivity) to 1 (lowest level).";
// The last column of both kHelpVideoMode and kHelpVideoModeLoop points here, so the choice by
// firmware in SettingHelpText makes no difference in Polish: 1.9 and 2.0 give the same string. The
// text explains the video and the time-lapse mode. Sharing one constant keeps the two rows equal
// in this language; giving the later firmware a Polish text of its own means replacing the entry
// in kHelpVideoModeLoop, not editing this string, which would change the help for older firmware
// as well.
constexpr const char* kHelpVideoModePolish = "[Tryb wideo]\n"
    "Możesz wybrać tryb wideo albo tryb poklatkowy. Tryb wideo nagrywa zwykły film, a tryb "
    "poklatkowy wykonuje serię zdjęć w ustalonych odstępach czasu i tworzy z nich film.";
// Fills eight columns of kHelpRoutePromptPriority: English, Japanese, Korean, Russian, Chinese,
// Finnish, Czech and Polish. The five other languages have their own body but keep this English
// name in the heading and in the sentence, so a new name has to be changed in each of them too.
// The text describes a fixed course: intercom or radio sound stops for the directions and comes
// back by itself afterwards.
constexpr const char* kHelpRoutePromptPriorityEn = "[Route Prompt Priority]\n"
    "If Route Prompt Priority is enabled, the audio Intercom or FM Radio is interrupted to allow the "
    "transmission of the smartphone's navigator directions and automatically starts again when the "
    "directions are finished.";
// The first of two English wordings of this help. It stands in the English, Czech and Polish
// columns of kHelpAutoOnOff and names both waiting times, 60 or 120 seconds depending on the
// model, as the five translated columns do. The body is the same as that of kHelpAutoOffEn and
// only the heading differs, so a changed time belongs in both constants and in the translations of
// both rows.
constexpr const char* kHelpAutoOnOffEn = "[Auto On-Off]\n"
    "If the helmet is not in use for more than 60 seconds (or 120 seconds, according to the model), "
    "the system enters deep sleep mode. ";
// The second English wording, used in the Japanese, Korean, Russian, Chinese and Finnish columns
// of kHelpAutoOnOff. Unlike the first one it gives 60 seconds alone, speaks of the helmet moving
// rather than being in use, and names the system. The curly quotation marks are characters outside
// ASCII, so the file has to stay in an encoding that keeps them. Its body equals that of
// kHelpAutoOffEn2; edits to one are normally wanted in the other.
constexpr const char* kHelpAutoOnOffEn2 = "[Auto On-Off]\n"
    "If the helmet does no move for more than 60 seconds, the Nimbra system goes into “deep sleep” "
    "mode.";
// English, Czech and Polish column of kHelpAutoOff. It repeats the sentence of kHelpAutoOnOffEn
// under another heading; the two settings have separate SettingHelp values and therefore separate
// rows. Building the string from a shared body would need constants joined at compile time, since
// only literals standing next to each other are joined by the compiler, not named pointers like
// these.
constexpr const char* kHelpAutoOffEn = "[Auto Off]\n"
    "If the helmet is not in use for more than 60 seconds (or 120 seconds, according to the model), "
    "the system enters deep sleep mode. ";
// Japanese, Korean, Russian, Chinese and Finnish column of kHelpAutoOff, with the body of
// kHelpAutoOnOffEn2 under the other heading. Someone comparing languages will see 60 seconds here
// and 60 or 120 in the remaining columns: that difference comes from the two English wordings, not
// from the language tables being out of step by a column.
constexpr const char* kHelpAutoOffEn2 = "[Auto Off]\n"
    "If the helmet does no move for more than 60 seconds, the Nimbra system goes into “deep sleep” "
    "mode.";
// Stands in all thirteen columns of kHelpSimpleUserInterface, so every language shows this English
// text. The body merely repeats the heading. To translate it for one language, replace that
// language's entry in the row; changing the constant changes the help in all languages at once.
// The line break between heading and body is part of the shape that the assertion near the end of
// the file compares.
constexpr const char* kHelpSimpleUserInterfaceEn = "[Simple User Interface]\n"
    "Simple User Interface.";
// Fills eight columns of kHelpEssConfiguration, namely English, Japanese, Korean, Russian,
// Chinese, Finnish, Czech and Polish. The text leads the user to a drop-down menu and names no
// operating mode, so it stays right when the choices change. French, German, Italian, Spanish and
// Dutch have their own headings and say the same; they too speak of a menu and would have to
// follow if the setting were shown by another control.
constexpr const char* kHelpEssConfigurationEn = "[ESS Configuration]\n"
    "From the drop down menu select the desired operating mode.";
// Fills the same eight columns of kHelpEssSensitivity that the configuration text above fills in
// its row. It has two line breaks instead of the usual one: after the heading and between the two
// levels, which gives three lines. The five translations have the same three lines, low level
// first and high level second. A third level would need a further break in this constant and in
// each translation, otherwise the shapes would differ between the languages.
constexpr const char* kHelpEssSensitivityEn = "[ESS Sensitivity]\n"
    "Low level: the brake light is activated only if you brake hard.\n"
    "High level: the brake light  is activated even if you brake softly.";

// The setting's name stands twice in each column, in the heading and in brackets after "PLC", so a
// renamed label has to be changed in both places. English, German, Italian and Finnish show the
// English name; the other nine translate it. The text calls the setting enabled from the factory
// and advises leaving it so, switching it off only to check distorted sound. Where the fixed rows
// offer it, MemberOf stores it directly: 0 is Disable. In the Japanese and Chinese columns a short
// literal ending in a space comes before the long one; that space belongs to the text.
constexpr TextRow kHelpPlc = {
    "[Packet Loss Concealment]\n"
    "PLC (Packet Loss Concealment) algorithm is enabled from the factory. It improves the audio "
    "quality of the intercom and mobile phone handsfree in the presence of data packet errors within "
    "the Bluetooth link. It is recommended that this setting is always enabled. However, if you feel "
    "that the audio from the intercom or mobile phone is distorted in certain circumstances, you may "
    "be able to disable this setting and check it.",
    "[Masquage des pertes de paquets]\n"
    "L'algorithme PLC (masquage des pertes de paquets) est activé en usine. Il améliore la qualité "
    "audio de l'intercom et du téléphone mobile en mains libres en cas d'erreurs de paquets de "
    "données sur la liaison Bluetooth. Il est recommandé de toujours laisser ce réglage activé. "
    "Toutefois, si le son de l'intercom ou du téléphone mobile vous semble déformé dans certaines "
    "situations, vous pouvez désactiver ce réglage et vérifier le résultat.",
    "[Packet Loss Concealment]\n"
    "Der PLC-Algorithmus (Packet Loss Concealment) ist ab Werk aktiviert. Er verbessert die "
    "Audioqualität von Intercom und Handy-Freisprechen, wenn auf der Bluetooth-Verbindung Fehler in "
    "Datenpaketen auftreten. Es wird empfohlen, diese Einstellung stets aktiviert zu lassen. Wenn "
    "Ihnen der Ton von Intercom oder Handy in bestimmten Situationen jedoch verzerrt erscheint, "
    "können Sie diese Einstellung deaktivieren und das Ergebnis prüfen.",
    "[Packet Loss Concealment]\n"
    "L'algoritmo PLC (Packet Loss Concealment) è attivato in fabbrica. Migliora la qualità audio "
    "dell'intercom e del telefono cellulare in vivavoce in presenza di errori nei pacchetti di dati "
    "sul collegamento Bluetooth. Si consiglia di mantenere sempre attivata questa impostazione. "
    "Tuttavia, se in determinate situazioni l'audio dell'intercom o del telefono risulta distorto, è "
    "possibile disattivare questa impostazione e verificare il risultato.",
    "[パケットロス隠蔽]\n"
    "PLC (パケットロス隠蔽) "
    "アルゴリズムは工場出荷時に有効になっています。Bluetooth接続でデータパケットのエラーが発生したときに、インターコムと携帯電話のハンズフリー通話の音質を改善します。この設定は常に有効にしておくことをお勧めします。ただし、特定の状況でインターコムや携帯電話の音声がひずむと感じる場合は、この設定を無効にして確認してください。",
    "[패킷 손실 은닉]\n"
    "PLC(패킷 손실 은닉) 알고리즘은 출고 시 활성화되어 있습니다. 블루투스 연결에서 데이터 패킷 오류가 발생할 때 인터콤과 휴대전화 핸즈프리 통화의 음질을 개선합니다. 이 "
    "설정은 항상 활성화해 두는 것이 좋습니다. 그러나 특정 상황에서 인터콤이나 휴대전화의 소리가 왜곡된다고 느껴지면 이 설정을 비활성화하고 확인해 보십시오.",
    "[Ocultación de pérdida de paquetes]\n"
    "El algoritmo PLC (ocultación de pérdida de paquetes) viene activado de fábrica. Mejora la "
    "calidad de audio del intercomunicador y del manos libres del teléfono móvil cuando hay errores "
    "en los paquetes de datos del enlace Bluetooth. Se recomienda mantener siempre activado este "
    "ajuste. No obstante, si en determinadas circunstancias nota que el audio del intercomunicador o "
    "del teléfono móvil se distorsiona, puede desactivar este ajuste y comprobar el resultado.",
    "[Maskering van pakketverlies]\n"
    "Het PLC-algoritme (maskering van pakketverlies) is af fabriek ingeschakeld. Het verbetert de "
    "audiokwaliteit van de intercom en van handsfree bellen met de mobiele telefoon wanneer er "
    "fouten in datapakketten op de Bluetooth-verbinding optreden. Het wordt aanbevolen deze "
    "instelling altijd ingeschakeld te laten. Als het geluid van de intercom of de mobiele telefoon "
    "in bepaalde situaties vervormd klinkt, kunt u deze instelling uitschakelen en het resultaat "
    "controleren.",
    "[Маскировка потери пакетов]\n"
    "Алгоритм PLC (маскировка потери пакетов) включён на заводе. Он улучшает качество звука "
    "интеркома и громкой связи мобильного телефона при ошибках в пакетах данных в канале Bluetooth. "
    "Рекомендуется всегда держать эту настройку включённой. Однако если в некоторых ситуациях звук "
    "интеркома или мобильного телефона кажется вам искажённым, можно отключить эту настройку и "
    "проверить результат.",
    "[丢包隐藏]\n"
    "PLC (丢包隐藏) "
    "算法出厂时已启用。当蓝牙链路中出现数据包错误时，它可以改善对讲和手机免提通话的音质。建议始终启用此设置。但是，如果您觉得对讲或手机的声音在某些情况下失真，可以禁用此设置并检查效果。",
    "[Packet Loss Concealment]\n"
    "PLC-algoritmi (Packet Loss Concealment) on otettu käyttöön tehtaalla. Se parantaa intercomin ja "
    "matkapuhelimen handsfree-puheluiden äänenlaatua, kun Bluetooth-yhteydessä esiintyy "
    "datapakettivirheitä. Tämä asetus kannattaa pitää aina käytössä. Jos intercomin tai "
    "matkapuhelimen ääni kuitenkin kuulostaa joissakin tilanteissa vääristyneeltä, voit poistaa "
    "asetuksen käytöstä ja tarkistaa tuloksen.",
    "[Maskování ztráty paketů]\n"
    "Algoritmus PLC (maskování ztráty paketů) je zapnutý z výroby. Zlepšuje kvalitu zvuku interkomu "
    "a handsfree hovorů mobilního telefonu při chybách datových paketů na spojení Bluetooth. "
    "Doporučujeme ponechat toto nastavení vždy zapnuté. Pokud však máte dojem, že zvuk interkomu "
    "nebo mobilního telefonu je v některých situacích zkreslený, můžete toto nastavení vypnout a "
    "výsledek ověřit.",
    "[Maskowanie utraty pakietów]\n"
    "Algorytm PLC (maskowanie utraty pakietów) jest włączony fabrycznie. Poprawia jakość dźwięku "
    "interkomu i zestawu głośnomówiącego telefonu komórkowego, gdy w łączu Bluetooth występują błędy "
    "pakietów danych. Zalecane jest, aby to ustawienie było zawsze włączone. Jeśli jednak w pewnych "
    "sytuacjach dźwięk interkomu lub telefonu wydaje ci się zniekształcony, możesz wyłączyć to "
    "ustawienie i sprawdzić rezultat.",
};

// The body says "this option" in every language and does not repeat the name, so renaming the
// setting touches the heading alone. Polish keeps the English heading. The text promises that the
// option is on by default, and DEFAULT has to agree with it: for the word-0 models, the DEFAULT
// table sets bit 5 of word 0, which WordZeroBitOf reads as Enable for this row. If that default
// changed, the first sentence would have to change in thirteen languages. The advice is to switch
// the option off when music breaks up often.
constexpr TextRow kHelpHighQualityA2dp = {
    "[High Quality A2DP]\n"
    "This option is enabled by default. Please disable it in case there are frequent audio "
    "disconnections while listening to music.",
    "[A2DP haute qualité]\n"
    "Cette option est activée par défaut. Désactivez-la si le son est souvent interrompu pendant "
    "l'écoute de musique.",
    "[A2DP in hoher Qualität]\n"
    "Diese Option ist standardmäßig aktiviert. Deaktivieren Sie sie, wenn der Ton beim Musikhören "
    "häufig abbricht.",
    "[A2DP ad alta qualità]\n"
    "Questa opzione è attivata per impostazione predefinita. Disattivarla se durante l'ascolto della "
    "musica l'audio si interrompe spesso.",
    "[高音質A2DP]\n"
    "このオプションは初期設定で有効になっています。音楽の再生中に音声が頻繁に途切れる場合は無効にしてください。",
    "[고음질 A2DP]\n"
    "이 옵션은 기본적으로 활성화되어 있습니다. 음악을 듣는 동안 오디오 연결이 자주 끊기면 비활성화하십시오.",
    "[A2DP de alta calidad]\n"
    "Esta opción está activada de forma predeterminada. Desactívela si el audio se interrumpe con "
    "frecuencia mientras escucha música.",
    "[A2DP van hoge kwaliteit]\n"
    "Deze optie is standaard ingeschakeld. Schakel deze uit als het geluid vaak wegvalt tijdens het "
    "luisteren naar muziek.",
    "[A2DP высокого качества]\n"
    "Эта опция включена по умолчанию. Отключите её, если при прослушивании музыки звук часто "
    "прерывается.",
    "[高品质 A2DP]\n"
    "此选项默认启用。如果在听音乐时音频经常中断，请将其禁用。",
    "[Korkealaatuinen A2DP]\n"
    "Tämä asetus on oletuksena käytössä. Poista se käytöstä, jos ääni katkeilee usein musiikkia "
    "kuunneltaessa.",
    "[A2DP ve vysoké kvalitě]\n"
    "Tato možnost je ve výchozím stavu zapnutá. Vypněte ji, pokud se při poslechu hudby zvuk často "
    "přerušuje.",
    "[High Quality A2DP]\n"
    "Ta opcja jest domyślnie włączona. Wyłącz ją, jeśli podczas słuchania muzyki dźwięk często się "
    "przerywa.",
};

// States that the boost is enabled by default and weighs both sides of switching it off: one has
// to speak louder, but surrounding noise may drop with the lower gain. In German and Dutch, among
// others, one word serves for the boost and for the gain in general, so a search and replace of
// the setting's name would also hit places that mean the gain. Among the fixed-row layouts, only
// those of 0x4D10, 0x4D30 and 0x4D40 from firmware 4.1 on list this setting.
constexpr TextRow kHelpMicrophoneBoost = {
    "[Microphone Boosting]\n"
    "This option is related with microphone gain setup in handsfree call and enabled by default. If "
    "the microphone boosting is disabled, you may need to speak more loudly However, the "
    "environmental noise may become less along with the lowered microphone gain.",
    "[Amplification du microphone]\n"
    "Cette option concerne le gain du microphone pendant les appels en mains libres et est activée "
    "par défaut. Si l'amplification du microphone est désactivée, vous devrez peut-être parler plus "
    "fort. En revanche, le bruit ambiant peut diminuer avec le gain du microphone réduit.",
    "[Mikrofonverstärkung]\n"
    "Diese Option betrifft die Mikrofonverstärkung bei Freisprechanrufen und ist standardmäßig "
    "aktiviert. Wenn die Mikrofonverstärkung deaktiviert ist, müssen Sie eventuell lauter sprechen. "
    "Dafür können mit der geringeren Mikrofonverstärkung auch die Umgebungsgeräusche abnehmen.",
    "[Potenziamento microfono]\n"
    "Questa opzione riguarda il guadagno del microfono durante le chiamate in vivavoce ed è attivata "
    "per impostazione predefinita. Se il potenziamento del microfono è disattivato, potrebbe essere "
    "necessario parlare a voce più alta. Tuttavia, con il guadagno del microfono ridotto anche il "
    "rumore ambientale può diminuire.",
    "[マイクブースト]\n"
    "このオプションはハンズフリー通話時のマイクゲインの設定に関するもので、初期設定で有効になっています。マイクブーストを無効にすると、大きな声で話す必要がある場合があります。ただし、マイクゲインが下がることで周囲の雑音も少なくなることがあります。",
    "[마이크 부스트]\n"
    "이 옵션은 핸즈프리 통화 시 마이크 게인 설정과 관련이 있으며 기본적으로 활성화되어 있습니다. 마이크 부스트를 비활성화하면 더 크게 말해야 할 수 있습니다. 그러나 마이크 "
    "게인이 낮아지면서 주변 소음도 줄어들 수 있습니다.",
    "[Refuerzo del micrófono]\n"
    "Esta opción está relacionada con la ganancia del micrófono en las llamadas manos libres y viene "
    "activada de forma predeterminada. Si el refuerzo del micrófono está desactivado, es posible que "
    "tenga que hablar más alto. Sin embargo, al bajar la ganancia del micrófono también puede "
    "disminuir el ruido ambiental.",
    "[Microfoonversterking]\n"
    "Deze optie heeft betrekking op de microfoonversterking bij handsfree bellen en is standaard "
    "ingeschakeld. Als de microfoonversterking is uitgeschakeld, moet u mogelijk luider spreken. "
    "Door de lagere microfoonversterking kan het omgevingsgeluid echter ook afnemen.",
    "[Усиление микрофона]\n"
    "Эта опция относится к настройке усиления микрофона при разговоре по громкой связи и включена по "
    "умолчанию. Если усиление микрофона отключено, возможно, придётся говорить громче. Однако при "
    "меньшем усилении микрофона может снизиться и уровень окружающего шума.",
    "[麦克风增强]\n"
    "此选项与免提通话时的麦克风增益设置有关，默认启用。如果禁用麦克风增强，您可能需要更大声地说话。但是，随着麦克风增益降低，环境噪音也可能会减少。",
    "[Mikrofonin vahvistus]\n"
    "Tämä asetus liittyy mikrofonin vahvistukseen handsfree-puheluissa, ja se on oletuksena "
    "käytössä. Jos mikrofonin vahvistus poistetaan käytöstä, sinun on ehkä puhuttava kovemmalla "
    "äänellä. Toisaalta pienemmän mikrofonivahvistuksen myötä myös ympäristön melu voi vähentyä.",
    "[Zesílení mikrofonu]\n"
    "Tato možnost souvisí s nastavením zisku mikrofonu při hovorech handsfree a je ve výchozím stavu "
    "zapnutá. Pokud je zesílení mikrofonu vypnuté, možná budete muset mluvit hlasitěji. Se sníženým "
    "ziskem mikrofonu se však může snížit i okolní hluk.",
    "[Wzmocnienie mikrofonu]\n"
    "Ta opcja dotyczy ustawienia wzmocnienia mikrofonu podczas rozmów w trybie głośnomówiącym i jest "
    "domyślnie włączona. Jeśli wzmocnienie mikrofonu jest wyłączone, może być konieczne głośniejsze "
    "mówienie. Jednak wraz z mniejszym wzmocnieniem mikrofonu może się też zmniejszyć hałas "
    "otoczenia.",
};

// The text says what happens when the function is on and makes no statement about the default.
// That matters because DEFAULT differs from the A2DP option here: the word-0 models have bit 8
// cleared, which is Disable for this row. The body calls the setting "this function" or leaves the
// subject out, so the name stands in the heading alone. Italian keeps the English heading. Both
// kinds of conversation, intercom and phone, are named in every column.
constexpr TextRow kHelpSidetone = {
    "[Sidetone]\n"
    "If enabled, this function allows the listening of your own voice during an intercom or phone "
    "conversation.",
    "[Effet local]\n"
    "Si cette fonction est activée, vous entendez votre propre voix pendant une conversation par "
    "intercom ou par téléphone.",
    "[Mithörton]\n"
    "Wenn diese Funktion aktiviert ist, hören Sie Ihre eigene Stimme während eines Intercom- oder "
    "Telefongesprächs.",
    "[Sidetone]\n"
    "Se attivata, questa funzione consente di ascoltare la propria voce durante una conversazione "
    "intercom o telefonica.",
    "[サイドトーン]\n"
    "有効にすると、インターコムや電話での会話中に自分の声を聞くことができます。",
    "[사이드톤]\n"
    "활성화하면 인터콤 또는 전화 통화 중에 자신의 목소리를 들을 수 있습니다.",
    "[Tono local]\n"
    "Si está activada, esta función le permite oír su propia voz durante una conversación por "
    "intercomunicador o por teléfono.",
    "[Zijtoon]\n"
    "Als deze functie is ingeschakeld, hoort u uw eigen stem tijdens een intercom- of "
    "telefoongesprek.",
    "[Самопрослушивание]\n"
    "Если эта функция включена, во время разговора по интеркому или телефону вы слышите собственный "
    "голос.",
    "[侧音]\n"
    "启用后，您可以在对讲或电话通话时听到自己的声音。",
    "[Sivuääni]\n"
    "Kun tämä toiminto on käytössä, kuulet oman äänesi intercom- tai puhelinkeskustelun aikana.",
    "[Příposlech]\n"
    "Je-li tato funkce zapnutá, slyšíte během hovoru přes interkom nebo telefon svůj vlastní hlas.",
    "[Samopodsłuch]\n"
    "Gdy ta funkcja jest włączona, słyszysz własny głos podczas rozmowy przez interkom lub telefon.",
};

// Japanese, Korean, Russian, Chinese, Finnish, Czech and Polish take the name from the label
// table (one "%s").
constexpr TextRow kHelpNoiseShield = {
    "[Intercom Noise Shield™]\n"
    "If enabled, this function reduces the background noise during an intercom conversation.",
    "[Intercom Noise Shield™]\n"
    "Si cette fonction est activée, elle réduit le bruit de fond pendant une conversation par "
    "intercom.",
    "[Intercom Noise Shield™]\n"
    "Wenn diese Funktion aktiviert ist, verringert sie die Hintergrundgeräusche während eines "
    "Intercom-Gesprächs.",
    "[Intercom Noise Shield™]\n"
    "Se attivata, questa funzione riduce il rumore di fondo durante una conversazione intercom.",
    "[%s]\n"
    "有効にすると、インターコムでの会話中に周囲の雑音を低減します。",
    "[%s]\n"
    "활성화하면 인터콤 통화 중 배경 소음을 줄여 줍니다.",
    "[Intercom Noise Shield™]\n"
    "Si está activada, esta función reduce el ruido de fondo durante una conversación por "
    "intercomunicador.",
    "[Intercom Noise Shield™]\n"
    "Als deze functie is ingeschakeld, vermindert deze het achtergrondgeluid tijdens een "
    "intercomgesprek.",
    "[%s]\n"
    "Если эта функция включена, она снижает фоновый шум во время разговора по интеркому.",
    "[%s]\n"
    "启用后，此功能可在对讲通话时降低背景噪音。",
    "[%s]\n"
    "Kun tämä toiminto on käytössä, se vähentää taustamelua intercom-keskustelun aikana.",
    "[%s]\n"
    "Je-li tato funkce zapnutá, snižuje hluk pozadí během hovoru přes interkom.",
    "[%s]\n"
    "Gdy ta funkcja jest włączona, zmniejsza hałas w tle podczas rozmowy przez interkom.",
};

constexpr TextRow kHelpWhiteLed = {
    "[White LED Always On]\n"
    "When White LED Always On is enabled, the status LED will remain solid white. Enabling White LED "
    "Always On on the headset will reduces battery usage time.",
    "[LED blanche toujours allumée]\n"
    "Lorsque l'option «\u00A0LED blanche toujours allumée\u00A0» est activée, le voyant d'état reste "
    "allumé en blanc en continu. L'activation de cette option sur le casque réduit l'autonomie de la "
    "batterie.",
    "[Weiße LED immer an]\n"
    "Wenn „Weiße LED immer an“ aktiviert ist, leuchtet die Status-LED dauerhaft weiß. Die "
    "Aktivierung dieser Option am Headset verkürzt die Akkulaufzeit.",
    "[LED bianco sempre acceso]\n"
    "Quando l'opzione “LED bianco sempre acceso” è attivata, il LED di stato rimane acceso con luce "
    "bianca fissa. L'attivazione di questa opzione sull'auricolare riduce l'autonomia della batteria.",
    "[白色LED常時点灯]\n"
    "白色LED常時点灯を有効にすると、ステータスLEDが白色で点灯し続けます。ヘッドセットで白色LED常時点灯を有効にすると、バッテリーの使用時間が短くなります。",
    "[흰색 LED 항상 켜기]\n"
    "흰색 LED 항상 켜기를 활성화하면 상태 LED가 흰색으로 계속 켜져 있습니다. 헤드셋에서 흰색 LED 항상 켜기를 활성화하면 배터리 사용 시간이 줄어듭니다.",
    "[LED blanco siempre encendido]\n"
    "Cuando la opción «LED blanco siempre encendido» está activada, el LED de estado permanece "
    "encendido en blanco fijo. Activar esta opción en el auricular reduce la autonomía de la batería.",
    "[Witte led altijd aan]\n"
    "Wanneer ‘Witte led altijd aan’ is ingeschakeld, blijft de statusled continu wit branden. Als u "
    "deze optie op de headset inschakelt, gaat de batterij minder lang mee.",
    "[Белый светодиод всегда горит]\n"
    "Если включена функция «Белый светодиод всегда горит», индикатор состояния постоянно светится "
    "белым. Включение этой функции на гарнитуре сокращает время работы от аккумулятора.",
    "[白色 LED 常亮]\n"
    "启用白色 LED 常亮后，状态 LED 将保持白色常亮。在耳机上启用白色 LED 常亮会缩短电池使用时间。",
    "[Valkoinen LED aina päällä]\n"
    "Kun asetus ”Valkoinen LED aina päällä” on käytössä, tilan merkkivalo palaa jatkuvasti "
    "valkoisena. Asetuksen ottaminen käyttöön kuulokkeessa lyhentää akun käyttöaikaa.",
    "[Bílá LED vždy zapnutá]\n"
    "Je-li zapnuta možnost „Bílá LED vždy zapnutá“, stavová LED trvale svítí bíle. Zapnutí této "
    "možnosti na headsetu zkracuje dobu provozu na baterii.",
    "[Biała dioda LED zawsze włączona]\n"
    "Gdy opcja „Biała dioda LED zawsze włączona” jest aktywna, dioda stanu świeci stale na biało. "
    "Włączenie tej opcji w zestawie słuchawkowym skraca czas pracy baterii.",
};

// Explains when the control works: while the Bluetooth microphone is connected to one of the two
// products named. The product names are fixed parts of the text and not slots. Finnish adds case
// endings to them, Korean writes the brand in its own script, and in some columns a name runs
// across two source literals, so searching the source for the full name does not find every place.
// For the fixed rows, MemberOf stores this setting inverted: 0 means Enable. Of the layouts, the
// one for 0x4120 lists it.
constexpr TextRow kHelpAutoGainControl = {
    "[Auto Gain Control]\n"
    "You can use the auto gain control to keep the volume of recording sounds constant regardless of "
    "the loudness. Auto gain control activates when the Bluetooth Mic connects to the Tolka "
    "Bluetooth Capture Kit or the Tolka QELTRA. It is useful when you move a lot wearing the "
    "Bluetooth Mic from the recording device.",
    "[Contrôle automatique du gain]\n"
    "Le contrôle automatique du gain permet de maintenir constant le volume des sons enregistrés, "
    "quelle que soit leur intensité. Il s'active lorsque le micro Bluetooth se connecte au Tolka "
    "Bluetooth Capture Kit ou au Tolka QELTRA. Il est utile lorsque vous vous déplacez beaucoup avec "
    "le micro Bluetooth par rapport à l'appareil d'enregistrement.",
    "[Automatische Verstärkungsregelung]\n"
    "Mit der automatischen Verstärkungsregelung bleibt die Lautstärke aufgenommener Töne unabhängig "
    "von ihrer Lautheit konstant. Sie wird aktiv, wenn sich das Bluetooth-Mikrofon mit dem Tolka "
    "Bluetooth Capture Kit oder dem Tolka QELTRA verbindet. Sie ist nützlich, wenn Sie sich mit dem "
    "Bluetooth-Mikrofon viel vom Aufnahmegerät wegbewegen.",
    "[Controllo automatico del guadagno]\n"
    "Il controllo automatico del guadagno consente di mantenere costante il volume dei suoni "
    "registrati indipendentemente dalla loro intensità. Si attiva quando il microfono Bluetooth si "
    "collega al Tolka Bluetooth Capture Kit o al Tolka QELTRA. È utile quando ci si sposta molto con "
    "il microfono Bluetooth rispetto al dispositivo di registrazione.",
    "[自動ゲイン制御]\n"
    "自動ゲイン制御を使用すると、音の大きさにかかわらず録音音声の音量を一定に保つことができます。自動ゲイン制御は、BluetoothマイクがTolka Bluetooth Capture "
    "KitまたはTolka QELTRAに接続されると作動します。Bluetoothマイクを着けたまま録音デバイスから離れて大きく動く場合に便利です。",
    "[자동 게인 제어]\n"
    "자동 게인 제어를 사용하면 소리의 크기와 관계없이 녹음되는 소리의 볼륨을 일정하게 유지할 수 있습니다. 자동 게인 제어는 블루투스 마이크가 톨카 Bluetooth "
    "Capture Kit 또는 톨카 QELTRA에 연결되면 작동합니다. 블루투스 마이크를 착용한 채 녹음 장치에서 멀리 많이 움직일 때 유용합니다.",
    "[Control automático de ganancia]\n"
    "El control automático de ganancia permite mantener constante el volumen de los sonidos grabados "
    "independientemente de su intensidad. Se activa cuando el micrófono Bluetooth se conecta al "
    "Tolka Bluetooth Capture Kit o al Tolka QELTRA. Resulta útil cuando se mueve mucho con el "
    "micrófono Bluetooth lejos del dispositivo de grabación.",
    "[Automatische versterkingsregeling]\n"
    "Met de automatische versterkingsregeling blijft het volume van opgenomen geluid constant, "
    "ongeacht hoe hard het is. De regeling wordt actief wanneer de Bluetooth-microfoon verbinding "
    "maakt met de Tolka Bluetooth Capture Kit of de Tolka QELTRA. Dit is handig als u met de "
    "Bluetooth-microfoon veel beweegt ten opzichte van het opnameapparaat.",
    "[Автоматическая регулировка усиления]\n"
    "Автоматическая регулировка усиления позволяет поддерживать постоянную громкость записываемого "
    "звука независимо от его силы. Она включается, когда Bluetooth-микрофон подключается к Tolka "
    "Bluetooth Capture Kit или Tolka QELTRA. Это удобно, если вы с Bluetooth-микрофоном много "
    "перемещаетесь относительно записывающего устройства.",
    "[自动增益控制]\n"
    "使用自动增益控制，无论声音大小，都能使录制声音的音量保持恒定。当蓝牙麦克风连接到 Tolka Bluetooth Capture Kit 或 Tolka QELTRA "
    "时，自动增益控制将启动。当您佩戴蓝牙麦克风远离录制设备大范围移动时，此功能非常有用。",
    "[Automaattinen vahvistuksen säätö]\n"
    "Automaattisen vahvistuksen säädön avulla tallennettavien äänten voimakkuus pysyy tasaisena "
    "äänen kovuudesta riippumatta. Säätö toimii, kun Bluetooth-mikrofoni yhdistetään Tolka Bluetooth "
    "Capture Kitiin tai Tolka QELTRAan. Siitä on hyötyä, kun liikut paljon Bluetooth-mikrofoni "
    "päälläsi tallennuslaitteeseen nähden.",
    "[Automatické řízení zisku]\n"
    "Automatické řízení zisku udržuje hlasitost nahrávaného zvuku stálou bez ohledu na jeho sílu. "
    "Aktivuje se, když se mikrofon Bluetooth připojí k zařízení Tolka Bluetooth Capture Kit nebo "
    "Tolka QELTRA. Hodí se, když se s mikrofonem Bluetooth hodně pohybujete vzhledem k nahrávacímu "
    "zařízení.",
    "[Automatyczna regulacja wzmocnienia]\n"
    "Automatyczna regulacja wzmocnienia pozwala utrzymać stałą głośność nagrywanych dźwięków "
    "niezależnie od ich natężenia. Włącza się, gdy mikrofon Bluetooth połączy się z urządzeniem "
    "Tolka Bluetooth Capture Kit lub Tolka QELTRA. Przydaje się, gdy dużo się przemieszczasz z "
    "mikrofonem Bluetooth względem urządzenia nagrywającego.",
};

// "%s": the model's display name, twice.
constexpr TextRow kHelpRadioTransmitGain = {
    "[Radio Transmit Gain]\n"
    "Radio Transmit Gain is to adjust the microphone gain (Low, Medium, High) for radio output "
    "amplification which is audio out from %s to connected two-way radio. Changing the Radio "
    "Transmit Gain does not affect the volume level of wired or wireless mobile phone connected to "
    "%s.",
    "[Gain d'émission radio]\n"
    "Le gain d'émission radio règle le gain du microphone (Faible, Moyen, Élevé) pour "
    "l'amplification de la sortie radio, c'est-à-dire le son envoyé par %s à la radio "
    "bidirectionnelle connectée. Modifier le gain d'émission radio n'a aucun effet sur le volume du "
    "téléphone mobile filaire ou sans fil connecté à %s.",
    "[Funk-Sendeverstärkung]\n"
    "Mit der Funk-Sendeverstärkung stellen Sie die Mikrofonverstärkung (Niedrig, Mittel, Hoch) für "
    "die Funkausgabe ein, also den Ton, den %s an das angeschlossene Funkgerät ausgibt. Eine "
    "Änderung der Funk-Sendeverstärkung wirkt sich nicht auf die Lautstärke eines kabelgebundenen "
    "oder drahtlosen Mobiltelefons aus, das mit %s verbunden ist.",
    "[Guadagno di trasmissione radio]\n"
    "Il guadagno di trasmissione radio regola il guadagno del microfono (Basso, Medio, Alto) per "
    "l'amplificazione dell'uscita radio, cioè l'audio che %s invia alla radio ricetrasmittente "
    "collegata. La modifica del guadagno di trasmissione radio non influisce sul volume del telefono "
    "cellulare, con o senza filo, collegato a %s.",
    "[無線送信ゲイン]\n"
    "無線送信ゲインでは、%sから接続された双方向無線機へ出力される音声を増幅するためのマイクゲイン (低、中、高) "
    "を調整します。無線送信ゲインを変更しても、%sに接続された有線またはワイヤレスの携帯電話の音量には影響しません。",
    "[무선 송신 게인]\n"
    "무선 송신 게인은 %s에서 연결된 양방향 무전기로 출력되는 오디오를 증폭하기 위한 마이크 게인(낮음, 중간, 높음)을 조정합니다. 무선 송신 게인을 변경해도 %s에 연결된 "
    "유선 또는 무선 휴대전화의 볼륨에는 영향을 주지 않습니다.",
    "[Ganancia de transmisión de radio]\n"
    "La ganancia de transmisión de radio ajusta la ganancia del micrófono (Bajo, Medio, Alto) para "
    "amplificar la salida de radio, es decir, el audio que %s envía a la radio bidireccional "
    "conectada. Cambiar la ganancia de transmisión de radio no afecta al volumen del teléfono móvil "
    "con o sin cable conectado a %s.",
    "[Zendversterking radio]\n"
    "Met de zendversterking radio stelt u de microfoonversterking (Laag, Middel, Hoog) in voor de "
    "radio-uitgang, het geluid dat %s naar de aangesloten portofoon stuurt. Het wijzigen van de "
    "zendversterking heeft geen invloed op het volume van een bedrade of draadloze mobiele telefoon "
    "die met %s is verbonden.",
    "[Усиление радиопередатчика]\n"
    "Усиление радиопередатчика регулирует усиление микрофона (Низк., Средн., Высок.) для звука, "
    "который %s выводит на подключённую рацию. Изменение усиления радиопередатчика не влияет на "
    "громкость проводного или беспроводного мобильного телефона, подключённого к %s.",
    "[无线电发射增益]\n"
    "无线电发射增益用于调整麦克风增益 (低、中、高)，以放大从 %s 输出到所连接对讲机的音频。更改无线电发射增益不会影响连接到 %s 的有线或无线手机的音量。",
    "[Radiolähetyksen vahvistus]\n"
    "Radiolähetyksen vahvistuksella säädetään mikrofonin vahvistus (Matala, Keski, Korkea) "
    "radiolähtöä varten eli ääntä, joka lähtee laitteesta %s liitettyyn radiopuhelimeen. "
    "Radiolähetyksen vahvistuksen muuttaminen ei vaikuta laitteeseen %s liitetyn langallisen tai "
    "langattoman matkapuhelimen äänenvoimakkuuteen.",
    "[Zisk vysílače rádia]\n"
    "Zisk vysílače rádia nastavuje zisk mikrofonu (Nízká, Střední, Vysoká) pro zesílení výstupu do "
    "rádia, tedy zvuku, který zařízení %s posílá do připojené vysílačky. Změna zisku vysílače rádia "
    "nemá vliv na hlasitost drátového ani bezdrátového mobilního telefonu připojeného k zařízení %s.",
    "[Wzmocnienie nadajnika radia]\n"
    "Wzmocnienie nadajnika radia służy do regulacji wzmocnienia mikrofonu (Niski, Średni, Wysoki) "
    "dla sygnału wysyłanego z urządzenia %s do podłączonego radiotelefonu. Zmiana wzmocnienia "
    "nadajnika radia nie wpływa na głośność przewodowego ani bezprzewodowego telefonu komórkowego "
    "podłączonego do urządzenia %s.",
};

// "%s": the support address, filled by SettingHelpText.
constexpr TextRow kHelpEdr = {
    "[Enhanced Data Rate]\n"
    "It is highly recommended to enable this option unless there are any Bluetooth compatibility "
    "problems. If there are such problems, please contact technical support (%s) to disable the EDR "
    "setting.\n",
    "[Débit de données amélioré]\n"
    "Il est vivement recommandé d'activer cette option, sauf en cas de problèmes de compatibilité "
    "Bluetooth. Si de tels problèmes surviennent, contactez l'assistance technique (%s) pour "
    "désactiver le réglage EDR.\n",
    "[Erhöhte Datenrate]\n"
    "Es wird dringend empfohlen, diese Option zu aktivieren, sofern keine Probleme mit der "
    "Bluetooth-Kompatibilität bestehen. Treten solche Probleme auf, wenden Sie sich an den "
    "technischen Support (%s), um die EDR-Einstellung zu deaktivieren.\n",
    "[Velocità dati migliorata]\n"
    "Si consiglia vivamente di attivare questa opzione, a meno che non si verifichino problemi di "
    "compatibilità Bluetooth. In caso di tali problemi, contattare l'assistenza tecnica (%s) per "
    "disattivare l'impostazione EDR.\n",
    "[拡張データレート]\n"
    "Bluetoothの互換性に問題がない限り、このオプションを有効にすることを強くお勧めします。問題がある場合は、テクニカルサポート (%s) "
    "にお問い合わせのうえ、EDR設定を無効にしてください。\n",
    "[향상된 데이터 전송률]\n"
    "블루투스 호환성 문제가 없는 한 이 옵션을 활성화할 것을 적극 권장합니다. 그러한 문제가 있는 경우 기술 지원(%s)에 문의하여 EDR 설정을 비활성화하십시오.\n",
    "[Velocidad de datos mejorada]\n"
    "Se recomienda encarecidamente activar esta opción, salvo que haya problemas de compatibilidad "
    "Bluetooth. Si los hay, póngase en contacto con el servicio técnico (%s) para desactivar el "
    "ajuste EDR.\n",
    "[Verhoogde datasnelheid]\n"
    "Het wordt sterk aanbevolen deze optie in te schakelen, tenzij er problemen met de "
    "Bluetooth-compatibiliteit zijn. Neem bij zulke problemen contact op met de technische "
    "ondersteuning (%s) om de EDR-instelling uit te schakelen.\n",
    "[Ускоренная передача данных]\n"
    "Настоятельно рекомендуется включить эту опцию, если нет проблем с совместимостью Bluetooth. При "
    "наличии таких проблем обратитесь в службу технической поддержки (%s), чтобы отключить настройку "
    "EDR.\n",
    "[增强型数据速率]\n"
    "除非存在蓝牙兼容性问题，否则强烈建议启用此选项。如果存在此类问题，请联系技术支持 (%s) 以禁用 EDR 设置。\n",
    "[Tehostettu tiedonsiirtonopeus]\n"
    "Tämä asetus on erittäin suositeltavaa pitää käytössä, ellei Bluetooth-yhteensopivuudessa ole "
    "ongelmia. Jos ongelmia ilmenee, ota yhteyttä tekniseen tukeen (%s) EDR-asetuksen poistamiseksi "
    "käytöstä.\n",
    "[Zvýšená přenosová rychlost]\n"
    "Důrazně doporučujeme tuto možnost zapnout, pokud nedochází k problémům s kompatibilitou "
    "Bluetooth. Pokud se takové problémy vyskytnou, obraťte se na technickou podporu (%s) a "
    "nastavení EDR vypněte.\n",
    "[Zwiększona szybkość transmisji]\n"
    "Zdecydowanie zaleca się włączenie tej opcji, chyba że występują problemy ze zgodnością "
    "Bluetooth. W razie takich problemów skontaktuj się z pomocą techniczną (%s), aby wyłączyć "
    "ustawienie EDR.\n",
};

// "%s": the model's display name, twice.
constexpr TextRow kHelpAudioChannelTimeout = {
    "[Audio Channel Timeout]\n"
    "Audio Channel Timeout is audio idle time condition to close Bluetooth Audio Channel between %s "
    "and Bluetooth headset. Audio Channel will automatically close if there is no audio signal "
    "coming back from %s for [Audio Channel Timeout] seconds. The default value is 5 seconds.",
    "[Délai d'expiration du canal audio]\n"
    "Le délai d'expiration du canal audio est la durée d'inactivité audio après laquelle le canal "
    "audio Bluetooth entre %s et le casque Bluetooth est fermé. Le canal audio se ferme "
    "automatiquement si aucun signal audio ne revient de %s pendant [Délai d'expiration du canal "
    "audio] secondes. La valeur par défaut est de 5 secondes.",
    "[Zeitlimit des Audiokanals]\n"
    "Das Zeitlimit des Audiokanals ist die Ruhezeit ohne Audio, nach der der Bluetooth-Audiokanal "
    "zwischen %s und dem Bluetooth-Headset geschlossen wird. Der Audiokanal wird automatisch "
    "geschlossen, wenn [Zeitlimit des Audiokanals] Sekunden lang kein Audiosignal von %s "
    "zurückkommt. Der Standardwert beträgt 5 Sekunden.",
    "[Timeout canale audio]\n"
    "Il timeout del canale audio è il tempo di inattività audio dopo il quale viene chiuso il canale "
    "audio Bluetooth tra %s e l'auricolare Bluetooth. Il canale audio si chiude automaticamente se "
    "per [Timeout canale audio] secondi non ritorna alcun segnale audio da %s. Il valore predefinito "
    "è 5 secondi.",
    "[オーディオチャンネルのタイムアウト]\n"
    "オーディオチャンネルのタイムアウトは、%sとBluetoothヘッドセットの間のBluetoothオーディオチャンネルを閉じるまでの、音声のない待ち時間です。%sから"
    "[オーディオチャンネルのタイムアウト]秒間音声信号が返ってこない場合、オーディオチャンネルは自動的に閉じます。初期値は5秒です。",
    "[오디오 채널 시간 초과]\n"
    "오디오 채널 시간 초과는 %s와(과) 블루투스 헤드셋 사이의 블루투스 오디오 채널을 닫기 위한 오디오 유휴 시간 조건입니다. [오디오 채널 시간 초과] 초 동안 %s에서 "
    "돌아오는 오디오 신호가 없으면 오디오 채널이 자동으로 닫힙니다. 기본값은 5초입니다.",
    "[Tiempo de espera del canal de audio]\n"
    "El tiempo de espera del canal de audio es el tiempo de inactividad de audio tras el cual se "
    "cierra el canal de audio Bluetooth entre %s y el auricular Bluetooth. El canal de audio se "
    "cierra automáticamente si no vuelve ninguna señal de audio de %s durante [Tiempo de espera del "
    "canal de audio] segundos. El valor predeterminado es de 5 segundos.",
    "[Time-out audiokanaal]\n"
    "De time-out van het audiokanaal is de tijd zonder audio waarna het Bluetooth-audiokanaal tussen "
    "%s en de Bluetooth-headset wordt gesloten. Het audiokanaal wordt automatisch gesloten als er "
    "gedurende [Time-out audiokanaal] seconden geen audiosignaal van %s terugkomt. De "
    "standaardwaarde is 5 seconden.",
    "[Тайм-аут аудиоканала]\n"
    "Тайм-аут аудиоканала — это время простоя без звука, после которого закрывается аудиоканал "
    "Bluetooth между %s и Bluetooth-гарнитурой. Аудиоканал автоматически закрывается, если от %s в "
    "течение [Тайм-аут аудиоканала] секунд не поступает звуковой сигнал. Значение по умолчанию — 5 "
    "секунд.",
    "[音频通道超时]\n"
    "音频通道超时是关闭 %s 与蓝牙耳机之间蓝牙音频通道的音频空闲时间条件。如果在 [音频通道超时] 秒内没有从 %s 返回音频信号，音频通道将自动关闭。默认值为 5 秒。",
    "[Äänikanavan aikakatkaisu]\n"
    "Äänikanavan aikakatkaisu on äänettömän ajan raja, jonka jälkeen laitteen %s ja "
    "Bluetooth-kuulokkeen välinen Bluetooth-äänikanava suljetaan. Äänikanava sulkeutuu "
    "automaattisesti, jos laitteesta %s ei palaa äänisignaalia [Äänikanavan aikakatkaisu] sekuntiin. "
    "Oletusarvo on 5 sekuntia.",
    "[Časový limit zvukového kanálu]\n"
    "Časový limit zvukového kanálu je doba nečinnosti zvuku, po které se zavře zvukový kanál "
    "Bluetooth mezi zařízením %s a headsetem Bluetooth. Zvukový kanál se automaticky zavře, pokud ze "
    "zařízení %s po dobu [Časový limit zvukového kanálu] sekund nepřichází žádný zvukový signál. "
    "Výchozí hodnota je 5 sekund.",
    "[Limit czasu kanału audio]\n"
    "Limit czasu kanału audio to czas bezczynności dźwięku, po którym zamykany jest kanał audio "
    "Bluetooth między urządzeniem %s a zestawem słuchawkowym Bluetooth. Kanał audio zamyka się "
    "automatycznie, jeśli przez [Limit czasu kanału audio] s z urządzenia %s nie wraca żaden sygnał "
    "audio. Wartość domyślna to 5 sekund.",
};

// "%s": the model's display name.
constexpr TextRow kHelpMotionSensorSensitivity = {
    "[Motion Sensor Sensitivity]\n"
    "This setting determines the sensitivity when you double tap on the surface of the %s to enter "
    "the voice command mode.",
    "[Sensibilité du capteur de mouvement]\n"
    "Ce réglage détermine la sensibilité lorsque vous tapez deux fois sur la surface de votre %s "
    "pour passer en mode de commande vocale.",
    "[Empfindlichkeit des Bewegungssensors]\n"
    "Diese Einstellung bestimmt die Empfindlichkeit, wenn Sie zweimal auf die Oberfläche des %s "
    "tippen, um in den Sprachbefehlsmodus zu wechseln.",
    "[Sensibilità sensore di movimento]\n"
    "Questa impostazione determina la sensibilità quando si tocca due volte la superficie del %s per "
    "accedere alla modalità comando vocale.",
    "[モーションセンサー感度]\n"
    "この設定は、%sの表面をダブルタップして音声コマンドモードに入るときの感度を決めます。",
    "[모션 센서 감도]\n"
    "이 설정은 %s의 표면을 두 번 두드려 음성 명령 모드로 들어갈 때의 감도를 결정합니다.",
    "[Sensibilidad del sensor de movimiento]\n"
    "Este ajuste determina la sensibilidad cuando toca dos veces la superficie del %s para entrar en "
    "el modo de comando de voz.",
    "[Gevoeligheid bewegingssensor]\n"
    "Deze instelling bepaalt de gevoeligheid wanneer u twee keer op het oppervlak van de %s tikt om "
    "de spraakopdrachtmodus te openen.",
    "[Чувствительность датчика движения]\n"
    "Эта настройка определяет чувствительность при двойном касании поверхности %s для перехода в "
    "режим голосовых команд.",
    "[运动传感器灵敏度]\n"
    "此设置决定您双击 %s 表面进入语音命令模式时的灵敏度。",
    "[Liiketunnistimen herkkyys]\n"
    "Tämä asetus määrää herkkyyden, kun siirryt äänikomentotilaan kaksoisnapauttamalla laitteen %s "
    "pintaa.",
    "[Citlivost pohybového senzoru]\n"
    "Toto nastavení určuje citlivost při dvojitém klepnutí na povrch zařízení %s pro přechod do "
    "režimu hlasových příkazů.",
    "[Czułość czujnika ruchu]\n"
    "To ustawienie określa czułość przy dwukrotnym stuknięciu w powierzchnię urządzenia %s w celu "
    "przejścia do trybu poleceń głosowych.",
};

// "%s": the audio mixing setting's name, twice.
constexpr TextRow kHelpNavigationAppSupport = {
    "[Navigation App Support]\n"
    "When %s is enabled, this feature allows you to hear audible instructions from the smartphone's "
    "GPS app without lowering the volume. %s must be enabled to use this feature.",
    "[Prise en charge des applis de navigation]\n"
    "Lorsque %s est activé, cette fonction vous permet d'entendre les instructions vocales de "
    "l'appli GPS du smartphone sans baisse du volume. %s doit être activé pour utiliser cette "
    "fonction.",
    "[Unterstützung für Navigations-Apps]\n"
    "Wenn %s aktiviert ist, hören Sie mit dieser Funktion die Ansagen der GPS-App des Smartphones, "
    "ohne dass die Lautstärke abgesenkt wird. Für diese Funktion muss %s aktiviert sein.",
    "[Supporto app di navigazione]\n"
    "Quando %s è attivato, questa funzione consente di ascoltare le indicazioni vocali dell'app GPS "
    "dello smartphone senza abbassare il volume. Per usare questa funzione, %s deve essere attivato.",
    "[ナビアプリ対応]\n"
    "%sが有効な場合、この機能によりスマートフォンのGPSアプリの音声案内を、音量を下げずに聞くことができます。この機能を使用するには%sを有効にする必要があります。",
    "[내비게이션 앱 지원]\n"
    "%s이(가) 활성화되어 있으면 이 기능으로 볼륨을 낮추지 않고 스마트폰 GPS 앱의 음성 안내를 들을 수 있습니다. 이 기능을 사용하려면 %s을(를) 활성화해야 합니다.",
    "[Compatibilidad con apps de navegación]\n"
    "Cuando %s está activado, esta función le permite oír las indicaciones de la app GPS del "
    "smartphone sin que baje el volumen. Para usar esta función, %s debe estar activado.",
    "[Ondersteuning navigatie-apps]\n"
    "Wanneer %s is ingeschakeld, hoort u met deze functie de gesproken instructies van de gps-app "
    "van uw smartphone zonder dat het volume wordt verlaagd. %s moet zijn ingeschakeld om deze "
    "functie te gebruiken.",
    "[Поддержка навигационных приложений]\n"
    "Когда функция %s включена, вы слышите голосовые подсказки GPS-приложения смартфона без снижения "
    "громкости. Для работы этой функции должна быть включена функция %s.",
    "[导航应用支持]\n"
    "启用 %s 后，此功能可让您在不降低音量的情况下听到智能手机 GPS 应用的语音指示。必须启用 %s 才能使用此功能。",
    "[Navigointisovellusten tuki]\n"
    "Kun %s on käytössä, tämän ominaisuuden avulla kuulet älypuhelimen GPS-sovelluksen ääniohjeet "
    "ilman äänenvoimakkuuden laskemista. Ominaisuuden käyttö edellyttää, että %s on käytössä.",
    "[Podpora navigačních aplikací]\n"
    "Když je zapnuta funkce %s, uslyšíte díky této funkci hlasové pokyny aplikace GPS ve smartphonu "
    "bez snížení hlasitosti. Pro použití této funkce musí být funkce %s zapnutá.",
    "[Obsługa aplikacji nawigacyjnych]\n"
    "Gdy funkcja %s jest włączona, ta opcja pozwala słyszeć komunikaty aplikacji GPS w smartfonie "
    "bez ściszania dźwięku. Aby korzystać z tej opcji, funkcja %s musi być włączona.",
};

// "%s": the feature's name, then the FM radio's name.
constexpr TextRow kHelpAudioMixingFormat = {
    "[Concurrent Audio™]\n"
    "%s enables you to have an intercom conversation while listening to music, %s, or GPS "
    "instructions. Other audio sources are played in the background at a lower volume whenever an "
    "intercom conversation starts. When the conversation ends, the other audio resumes at normal "
    "volume. If this feature is disabled, any incoming or outgoing intercom transmissions will "
    "interrupt audio playback.",
    "[Concurrent Audio™]\n"
    "%s vous permet d'avoir une conversation par intercom tout en écoutant de la musique, la %s ou "
    "les instructions GPS. Les autres sources audio sont diffusées en arrière-plan à un volume plus "
    "faible dès qu'une conversation par intercom commence. À la fin de la conversation, les autres "
    "sources audio reprennent leur volume normal. Si cette fonction est désactivée, toute "
    "transmission par intercom entrante ou sortante interrompt la lecture audio.",
    "[Concurrent Audio™]\n"
    "Mit %s können Sie ein Intercom-Gespräch führen, während Sie Musik, %s oder GPS-Anweisungen "
    "hören. Andere Audioquellen werden bei jedem Beginn eines Intercom-Gesprächs leiser im "
    "Hintergrund wiedergegeben. Nach dem Gespräch wird das andere Audio wieder mit normaler "
    "Lautstärke wiedergegeben. Ist diese Funktion deaktiviert, unterbricht jede ein- oder ausgehende "
    "Intercom-Übertragung die Audiowiedergabe.",
    "[Concurrent Audio™]\n"
    "%s consente di avere una conversazione intercom mentre si ascolta musica, la %s o le "
    "indicazioni GPS. All'inizio di ogni conversazione intercom le altre sorgenti audio vengono "
    "riprodotte in sottofondo a volume ridotto. Al termine della conversazione, l'altro audio "
    "riprende al volume normale. Se questa funzione è disattivata, qualsiasi trasmissione intercom "
    "in entrata o in uscita interrompe la riproduzione audio.",
    "[Concurrent Audio™]\n"
    "%sを使用すると、音楽、%s、GPSの案内を聞きながらインターコムで会話できます。インターコムでの会話が始まるたびに、ほかの音声は小さな音量でバックグラウンド再生されます。会話が終わると、ほかの音声は通常の音量に戻ります。この機能が無効な場合、インターコムの送受信があるたびに音声の再生が中断されます。",
    "[Concurrent Audio™]\n"
    "%s을(를) 사용하면 음악, %s 또는 GPS 안내를 들으면서 인터콤 통화를 할 수 있습니다. 인터콤 통화가 시작될 때마다 다른 오디오 소스는 낮은 볼륨으로 배경에서 "
    "재생됩니다. 통화가 끝나면 다른 오디오는 정상 볼륨으로 돌아갑니다. 이 기능이 비활성화되어 있으면 인터콤 송수신이 있을 때마다 오디오 재생이 중단됩니다.",
    "[Concurrent Audio™]\n"
    "%s le permite mantener una conversación por intercomunicador mientras escucha música, la %s o "
    "las indicaciones del GPS. Cada vez que empieza una conversación por intercomunicador, las demás "
    "fuentes de audio se reproducen de fondo a un volumen más bajo. Cuando termina la conversación, "
    "el resto del audio vuelve al volumen normal. Si esta función está desactivada, cualquier "
    "transmisión entrante o saliente del intercomunicador interrumpirá la reproducción de audio.",
    "[Concurrent Audio™]\n"
    "Met %s kunt u een intercomgesprek voeren terwijl u naar muziek, %s of gps-instructies luistert. "
    "Zodra een intercomgesprek begint, worden andere audiobronnen zachter op de achtergrond "
    "afgespeeld. Na het gesprek wordt de andere audio weer op normaal volume afgespeeld. Als deze "
    "functie is uitgeschakeld, onderbreekt elke inkomende of uitgaande intercomverbinding het "
    "afspelen van audio.",
    "[Concurrent Audio™]\n"
    "Функция %s позволяет разговаривать по интеркому, слушая музыку, %s или указания GPS. Когда "
    "начинается разговор по интеркому, другие источники звука воспроизводятся в фоне с пониженной "
    "громкостью. После окончания разговора громкость другого звука возвращается к обычной. Если эта "
    "функция отключена, любая входящая или исходящая передача по интеркому прерывает воспроизведение "
    "звука.",
    "[Concurrent Audio™]\n"
    "%s 让您可以在收听音乐、%s 或 GPS "
    "指示的同时进行对讲通话。每当对讲通话开始时，其他音频源会以较低音量在后台播放。通话结束后，其他音频恢复正常音量。如果禁用此功能，任何传入或传出的对讲传输都会中断音频播放。",
    "[Concurrent Audio™]\n"
    "%s mahdollistaa intercom-keskustelun samalla, kun kuuntelet musiikkia tai GPS-ohjeita tai kun "
    "%s soi. Muut äänilähteet soivat taustalla hiljaisemmalla äänellä aina, kun intercom-keskustelu "
    "alkaa. Kun keskustelu päättyy, muu ääni palaa normaaliin voimakkuuteen. Jos tämä ominaisuus ei "
    "ole käytössä, jokainen saapuva tai lähtevä intercom-lähetys keskeyttää äänen toiston.",
    "[Concurrent Audio™]\n"
    "Funkce %s vám umožňuje vést hovor přes interkom a současně poslouchat hudbu, %s nebo pokyny "
    "GPS. Kdykoli začne hovor přes interkom, ostatní zdroje zvuku hrají na pozadí se sníženou "
    "hlasitostí. Po skončení hovoru se ostatní zvuk vrátí na normální hlasitost. Je-li tato funkce "
    "vypnutá, každý příchozí nebo odchozí přenos interkomu přeruší přehrávání zvuku.",
    "[Concurrent Audio™]\n"
    "Funkcja %s pozwala prowadzić rozmowę przez interkom podczas słuchania muzyki lub wskazówek GPS "
    "albo gdy gra %s. Gdy rozpoczyna się rozmowa przez interkom, inne źródła dźwięku są odtwarzane w "
    "tle z mniejszą głośnością. Po zakończeniu rozmowy pozostały dźwięk wraca do normalnej "
    "głośności. Jeśli ta funkcja jest wyłączona, każda przychodząca lub wychodząca transmisja "
    "interkomu przerywa odtwarzanie dźwięku.",
};

// Own texts in French, German, Italian, Spanish and Dutch; English in the other languages.
constexpr TextRow kHelpAudioMixingShort = {
    kHelpAudioMixingShortEn,
    "[Audio simultané]\n"
    "La fonction Audio simultané vous permet d'écouter en même temps le son de différentes sources.",
    "[Concurrent Audio]\n"
    "Mit der Funktion Concurrent Audio können Sie gleichzeitig Audio aus verschiedenen Quellen hören.",
    "[Concurrent Audio]\n"
    "La funzione Concurrent Audio consente di ascoltare contemporaneamente l'audio proveniente da "
    "sorgenti diverse.",
    kHelpAudioMixingShortEn,
    kHelpAudioMixingShortEn,
    "[Concurrent Audio]\n"
    "La función Concurrent Audio le permite escuchar simultáneamente el audio procedente de "
    "distintas fuentes.",
    "[Concurrent Audio]\n"
    "Met de functie Concurrent Audio kunt u tegelijkertijd naar audio uit verschillende bronnen "
    "luisteren.",
    kHelpAudioMixingShortEn,
    kHelpAudioMixingShortEn,
    kHelpAudioMixingShortEn,
    kHelpAudioMixingShortEn,
    kHelpAudioMixingShortEn,
};

// "%s": the audio mixing setting's name.
constexpr TextRow kHelpBackdropSensitivityFormat = {
    "[Intercom-audio Backdrop Sensitivity]\n"
    "When the %s setting is enabled, if you talk over the intercom while music is playing, then the "
    "music volume will be lowered to play in the background. You can adjust the intercom sensitivity "
    "to activate this background music mode. Level 1 has the lowest sensitivity and level 10 has the "
    "highest.",
    "[Sensibilité Backdrop de l'audio intercom]\n"
    "Lorsque le réglage %s est activé et que vous parlez par intercom pendant la lecture de musique, "
    "le volume de la musique baisse pour qu'elle soit diffusée en arrière-plan. Vous pouvez régler "
    "la sensibilité de l'intercom qui active ce mode de musique en arrière-plan. Le niveau 1 "
    "correspond à la sensibilité la plus faible et le niveau 10 à la plus élevée.",
    "[Backdrop-Empfindlichkeit für Intercom-Audio]\n"
    "Wenn die Einstellung %s aktiviert ist und Sie über das Intercom sprechen, während Musik läuft, "
    "wird die Musik leiser im Hintergrund wiedergegeben. Sie können die Intercom-Empfindlichkeit "
    "einstellen, ab der dieser Hintergrundmusikmodus aktiv wird. Stufe 1 hat die niedrigste und "
    "Stufe 10 die höchste Empfindlichkeit.",
    "[Sensibilità Backdrop audio intercom]\n"
    "Quando l'impostazione %s è attivata, se si parla tramite intercom mentre è in riproduzione la "
    "musica, il volume della musica viene abbassato e la musica prosegue in sottofondo. È possibile "
    "regolare la sensibilità dell'intercom che attiva questa modalità di musica in sottofondo. Il "
    "livello 1 ha la sensibilità più bassa e il livello 10 la più alta.",
    "[インターコム音声のBackdrop感度]\n"
    "%s設定が有効な場合、音楽の再生中にインターコムで話すと、音楽の音量が下がりバックグラウンドで再生されます。このバックグラウンドミュージックモードを作動させるインターコムの感度を調整できます。レベル1が最も低い感度で、レベル10が最も高い感度です。",
    "[인터콤 오디오 Backdrop 감도]\n"
    "%s 설정이 활성화되어 있을 때 음악 재생 중 인터콤으로 말하면 음악 볼륨이 낮아져 배경에서 재생됩니다. 이 배경 음악 모드를 작동시키는 인터콤 감도를 조정할 수 "
    "있습니다. 레벨 1이 가장 낮은 감도이고 레벨 10이 가장 높은 감도입니다.",
    "[Sensibilidad Backdrop del intercomunicador]\n"
    "Cuando el ajuste %s está activado, si habla por el intercomunicador mientras se reproduce "
    "música, el volumen de la música bajará para que suene de fondo. Puede ajustar la sensibilidad "
    "del intercomunicador que activa este modo de música de fondo. El nivel 1 tiene la sensibilidad "
    "más baja y el nivel 10 la más alta.",
    "[Backdrop-gevoeligheid intercom]\n"
    "Wanneer de instelling %s is ingeschakeld en u via de intercom praat terwijl er muziek speelt, "
    "wordt het muziekvolume verlaagd zodat de muziek op de achtergrond speelt. U kunt de "
    "intercomgevoeligheid instellen waarbij deze achtergrondmuziekmodus wordt geactiveerd. Niveau 1 "
    "heeft de laagste gevoeligheid en niveau 10 de hoogste.",
    "[Чувствительность Backdrop интеркома]\n"
    "Если настройка %s включена и вы говорите по интеркому во время воспроизведения музыки, "
    "громкость музыки снижается и она звучит в фоне. Можно настроить чувствительность интеркома, при "
    "которой включается этот режим фоновой музыки. Уровень 1 соответствует самой низкой "
    "чувствительности, уровень 10 — самой высокой.",
    "[对讲音频 Backdrop 灵敏度]\n"
    "启用 %s 设置后，如果您在播放音乐时通过对讲讲话，音乐音量将降低并在后台播放。您可以调整激活此背景音乐模式的对讲灵敏度。1 级灵敏度最低，10 级灵敏度最高。",
    "[Intercomin Backdrop-herkkyys]\n"
    "Kun asetus %s on käytössä ja puhut intercomin kautta musiikin soidessa, musiikin "
    "äänenvoimakkuus laskee ja musiikki soi taustalla. Voit säätää intercomin herkkyyttä, jolla tämä "
    "taustamusiikkitila käynnistyy. Tasolla 1 herkkyys on pienin ja tasolla 10 suurin.",
    "[Citlivost Backdrop u interkomu]\n"
    "Když je nastavení %s zapnuté a během přehrávání hudby mluvíte přes interkom, hlasitost hudby se "
    "sníží a hudba hraje na pozadí. Můžete nastavit citlivost interkomu, při které se tento režim "
    "hudby na pozadí zapne. Úroveň 1 má nejnižší citlivost a úroveň 10 nejvyšší.",
    "[Czułość Backdrop interkomu]\n"
    "Gdy ustawienie %s jest włączone i mówisz przez interkom podczas odtwarzania muzyki, głośność "
    "muzyki zostaje zmniejszona i muzyka gra w tle. Możesz dostosować czułość interkomu, przy której "
    "włącza się ten tryb muzyki w tle. Poziom 1 oznacza najniższą czułość, a poziom 10 najwyższą.",
};

// The five-level version of the backdrop help: level 1 is the least sensitive, level 5 the most.
// kHelpBackdropSensitivityFormat above has the same headings but ten levels and one slot for the
// mixing setting's name. This row has no slot and names the affected sources itself: music, FM
// radio and GPS. The two belong to separate SettingHelp values, and the caller's choice decides
// which range the user reads; taking the wrong one would promise levels that the list does not
// offer. Both describe the volume going down while someone talks over the intercom.
constexpr TextRow kHelpBackdropSensitivity = {
    "[Intercom-audio Backdrop Sensitivity]\n"
    "The music, FM radio and GPS volume will be lowered to play in the background if you talk over "
    "the intercom while the overlaid audio is playing. You can adjust the intercom sensitivity to "
    "activate this background audio mode. Level 1 has the lowest sensitivity and level 5 has the "
    "highest sensitivity.",
    "[Sensibilité Backdrop de l'audio intercom]\n"
    "Le volume de la musique, de la radio FM et du GPS baisse pour une diffusion en arrière-plan si "
    "vous parlez par intercom pendant la lecture de ces sources superposées. Vous pouvez régler la "
    "sensibilité de l'intercom qui active ce mode audio en arrière-plan. Le niveau 1 correspond à la "
    "sensibilité la plus faible et le niveau 5 à la plus élevée.",
    "[Backdrop-Empfindlichkeit für Intercom-Audio]\n"
    "Die Lautstärke von Musik, UKW-Radio und GPS wird abgesenkt und im Hintergrund wiedergegeben, "
    "wenn Sie über das Intercom sprechen, während diese überlagerten Quellen laufen. Sie können die "
    "Intercom-Empfindlichkeit einstellen, ab der dieser Hintergrund-Audiomodus aktiv wird. Stufe 1 "
    "hat die niedrigste und Stufe 5 die höchste Empfindlichkeit.",
    "[Sensibilità Backdrop audio intercom]\n"
    "Se si parla tramite intercom mentre è in riproduzione l'audio sovrapposto, il volume di musica, "
    "radio FM e GPS viene abbassato e l'audio prosegue in sottofondo. È possibile regolare la "
    "sensibilità dell'intercom che attiva questa modalità audio in sottofondo. Il livello 1 ha la "
    "sensibilità più bassa e il livello 5 la più alta.",
    "[インターコム音声のBackdrop感度]\n"
    "重ねて再生中の音声があるときにインターコムで話すと、音楽、FMラジオ、GPSの音量が下がりバックグラウンドで再生されます。このバックグラウンドオーディオモードを作動させるインターコムの感度を調整できます。レベル1が最も低い感度で、レベル5が最も高い感度です。",
    "[인터콤 오디오 Backdrop 감도]\n"
    "겹쳐진 오디오가 재생되는 동안 인터콤으로 말하면 음악, FM 라디오, GPS 볼륨이 낮아져 배경에서 재생됩니다. 이 배경 오디오 모드를 작동시키는 인터콤 감도를 조정할 수 "
    "있습니다. 레벨 1이 가장 낮은 감도이고 레벨 5가 가장 높은 감도입니다.",
    "[Sensibilidad Backdrop del intercomunicador]\n"
    "El volumen de la música, la radio FM y el GPS bajará para que suenen de fondo si habla por el "
    "intercomunicador mientras se reproduce el audio superpuesto. Puede ajustar la sensibilidad del "
    "intercomunicador que activa este modo de audio de fondo. El nivel 1 tiene la sensibilidad más "
    "baja y el nivel 5 la más alta.",
    "[Backdrop-gevoeligheid intercom]\n"
    "Het volume van muziek, FM-radio en gps wordt verlaagd en op de achtergrond afgespeeld als u via "
    "de intercom praat terwijl de overlappende audio speelt. U kunt de intercomgevoeligheid "
    "instellen waarbij deze achtergrondaudiomodus wordt geactiveerd. Niveau 1 heeft de laagste "
    "gevoeligheid en niveau 5 de hoogste.",
    "[Чувствительность Backdrop интеркома]\n"
    "Если вы говорите по интеркому во время воспроизведения наложенного звука, громкость музыки, "
    "FM-радио и GPS снижается и звук воспроизводится в фоне. Можно настроить чувствительность "
    "интеркома, при которой включается этот режим фонового звука. Уровень 1 соответствует самой "
    "низкой чувствительности, уровень 5 — самой высокой.",
    "[对讲音频 Backdrop 灵敏度]\n"
    "如果您在叠加音频播放时通过对讲讲话，音乐、FM 收音机和 GPS 的音量将降低并在后台播放。您可以调整激活此背景音频模式的对讲灵敏度。1 级灵敏度最低，5 级灵敏度最高。",
    "[Intercomin Backdrop-herkkyys]\n"
    "Musiikin, FM-radion ja GPS:n äänenvoimakkuus laskee ja ääni soi taustalla, jos puhut intercomin "
    "kautta päällekkäisen äänen soidessa. Voit säätää intercomin herkkyyttä, jolla tämä "
    "taustaäänitila käynnistyy. Tasolla 1 herkkyys on pienin ja tasolla 5 suurin.",
    "[Citlivost Backdrop u interkomu]\n"
    "Pokud mluvíte přes interkom během přehrávání překrývaného zvuku, hlasitost hudby, FM rádia a "
    "GPS se sníží a zvuk hraje na pozadí. Můžete nastavit citlivost interkomu, při které se tento "
    "režim zvuku na pozadí zapne. Úroveň 1 má nejnižší citlivost a úroveň 5 nejvyšší.",
    "[Czułość Backdrop interkomu]\n"
    "Jeśli mówisz przez interkom podczas odtwarzania nakładanego dźwięku, głośność muzyki, radia FM "
    "i GPS zostaje zmniejszona i dźwięk gra w tle. Możesz dostosować czułość interkomu, przy której "
    "włącza się ten tryb dźwięku w tle. Poziom 1 oznacza najniższą czułość, a poziom 5 najwyższą.",
};

// The wake phrases are part of the translation and differ between the columns: Japanese and
// Russian have their own second phrase, and several languages keep the English ones. They have to
// be what the assistants really answer to, so they must not be translated word for word. Finnish
// keeps the English name of the setting in both the heading and the body. The Japanese text is
// split in the middle of a phrase, and the space at the end of the first literal is the one inside
// that phrase. The last sentence tells users when to switch the feature off.
constexpr TextRow kHelpVoiceAssistant = {
    "[Voice Assistant]\n"
    "If Voice Assistant is enabled, you can wake up Siri or Google Assistant using a voice command, "
    "such as “Hey Siri” or “Hey Google”. If you do not want to wake up Siri or Google Assistant with "
    "your voice, disable this feature.",
    "[Assistant vocal]\n"
    "Si l'assistant vocal est activé, vous pouvez réveiller Siri ou l'Assistant Google par une "
    "commande vocale, comme «\u00A0Dis Siri\u00A0» ou «\u00A0Hey Google\u00A0». Si vous ne souhaitez "
    "pas réveiller Siri ou l'Assistant Google avec votre voix, désactivez cette fonction.",
    "[Sprachassistent]\n"
    "Wenn der Sprachassistent aktiviert ist, können Sie Siri oder Google Assistant per Sprachbefehl "
    "wecken, etwa mit „Hey Siri“ oder „Hey Google“. Wenn Sie Siri oder Google Assistant nicht mit "
    "Ihrer Stimme wecken möchten, deaktivieren Sie diese Funktion.",
    "[Assistente vocale]\n"
    "Se l'assistente vocale è attivato, è possibile attivare Siri o l'Assistente Google con un "
    "comando vocale, ad esempio “Ehi Siri” o “Hey Google”. Se non si desidera attivare Siri o "
    "l'Assistente Google con la voce, disattivare questa funzione.",
    "[音声アシスタント]\n"
    "音声アシスタントを有効にすると、「Hey Siri」や「OK "
    "Google」などの音声コマンドでSiriまたはGoogleアシスタントを起動できます。声でSiriやGoogleアシスタントを起動したくない場合は、この機能を無効にしてください。",
    "[음성 비서]\n"
    "음성 비서를 활성화하면 “시리야” 또는 “Hey Google” 같은 음성 명령으로 Siri 또는 Google 어시스턴트를 호출할 수 있습니다. 음성으로 Siri 또는 "
    "Google 어시스턴트를 호출하지 않으려면 이 기능을 비활성화하십시오.",
    "[Asistente de voz]\n"
    "Si el asistente de voz está activado, puede activar Siri o el Asistente de Google con un "
    "comando de voz, como «Oye Siri» o «Hey Google». Si no desea activar Siri o el Asistente de "
    "Google con la voz, desactive esta función.",
    "[Spraakassistent]\n"
    "Als de spraakassistent is ingeschakeld, kunt u Siri of de Google Assistent activeren met een "
    "spraakopdracht, zoals ‘Hé Siri’ of ‘Hey Google’. Als u Siri of de Google Assistent niet met uw "
    "stem wilt activeren, schakelt u deze functie uit.",
    "[Голосовой ассистент]\n"
    "Если голосовой ассистент включён, можно вызвать Siri или Google Ассистент голосовой командой, "
    "например «Привет, Siri» или «Окей, Google». Если вы не хотите вызывать Siri или Google "
    "Ассистент голосом, отключите эту функцию.",
    "[语音助手]\n"
    "启用语音助手后，您可以使用“嘿 Siri”或“Hey Google”等语音命令唤醒 Siri 或 Google 助理。如果您不想用声音唤醒 Siri 或 Google 助理，请禁用此功能。",
    "[Voice Assistant]\n"
    "Kun toiminto ”Voice Assistant” on käytössä, voit herättää Sirin tai Google Assistantin äänikomennolla, "
    "kuten ”Hei Siri” tai ”Hey Google”. Jos et halua herättää Siriä tai Google Assistantia "
    "äänelläsi, poista toiminto käytöstä.",
    "[Hlasový asistent]\n"
    "Je-li hlasový asistent zapnutý, můžete Siri nebo Asistenta Google probudit hlasovým příkazem, "
    "například „Hey Siri“ nebo „Hey Google“. Pokud nechcete Siri ani Asistenta Google probouzet "
    "hlasem, tuto funkci vypněte.",
    "[Asystent głosowy]\n"
    "Gdy asystent głosowy jest włączony, możesz wybudzić Siri lub Asystenta Google poleceniem "
    "głosowym, np. „Hey Siri” lub „Hey Google”. Jeśli nie chcesz wybudzać Siri ani Asystenta Google "
    "głosem, wyłącz tę funkcję.",
};

// The advice runs against the first guess and must not be turned round in a translation: loud
// speakers take level 1, quiet speakers a higher one, so a higher level means a more sensitive
// microphone. The text names no top level, which lets it serve lists of different lengths. The
// setting's name is not repeated after the heading. This help is about the microphone itself; the
// levels at which speech starts a call or an intercom connection are explained by the VOX rows
// further down.
constexpr TextRow kHelpMicrophoneSensitivity = {
    "[Microphone sensitivity]\n"
    "If your speech level is loud, please use level 1. If your speech level is low, please use a "
    "higher level.",
    "[Sensibilité du microphone]\n"
    "Si vous parlez fort, utilisez le niveau 1. Si vous parlez doucement, utilisez un niveau plus "
    "élevé.",
    "[Mikrofonempfindlichkeit]\n"
    "Wenn Sie laut sprechen, verwenden Sie Stufe 1. Wenn Sie leise sprechen, verwenden Sie eine "
    "höhere Stufe.",
    "[Sensibilità microfono]\n"
    "Se si parla a voce alta, usare il livello 1. Se si parla a voce bassa, usare un livello più "
    "alto.",
    "[マイク感度]\n"
    "話す声が大きい場合はレベル1を使用してください。話す声が小さい場合は、より高いレベルを使用してください。",
    "[마이크 감도]\n"
    "말소리가 크면 레벨 1을 사용하십시오. 말소리가 작으면 더 높은 레벨을 사용하십시오.",
    "[Sensibilidad del micrófono]\n"
    "Si habla en voz alta, utilice el nivel 1. Si habla en voz baja, utilice un nivel más alto.",
    "[Microfoongevoeligheid]\n"
    "Als u luid spreekt, gebruik dan niveau 1. Als u zacht spreekt, gebruik dan een hoger niveau.",
    "[Чувствительность микрофона]\n"
    "Если вы говорите громко, используйте уровень 1. Если вы говорите тихо, используйте более "
    "высокий уровень.",
    "[麦克风灵敏度]\n"
    "如果您说话声音较大，请使用 1 级。如果您说话声音较小，请使用更高的级别。",
    "[Mikrofonin herkkyys]\n"
    "Jos puhut kovalla äänellä, käytä tasoa 1. Jos puhut hiljaa, käytä korkeampaa tasoa.",
    "[Citlivost mikrofonu]\n"
    "Pokud mluvíte hlasitě, použijte úroveň 1. Pokud mluvíte tiše, použijte vyšší úroveň.",
    "[Czułość mikrofonu]\n"
    "Jeśli mówisz głośno, użyj poziomu 1. Jeśli mówisz cicho, użyj wyższego poziomu.",
};

// English repeats the name at the start of the body. The nine other European columns say "this
// option" or "this setting", and Japanese, Korean and Chinese leave the subject out, so in those
// twelve a new name changes the heading alone. The two examples, conference call and FM scan, are
// given in every column and stand for a longer list of button functions. They are examples, not
// option words, so they need not match an entry of the page's lists.
constexpr TextRow kHelpAdvancedFeatures = {
    "[Advanced features]\n"
    "Advanced features activates the advanced features of headset buttons such as conference call, "
    "fm scan.",
    "[Fonctions avancées]\n"
    "Cette option active les fonctions avancées des boutons du casque, comme la conférence "
    "téléphonique ou la recherche de stations FM.",
    "[Erweiterte Funktionen]\n"
    "Diese Option aktiviert die erweiterten Funktionen der Headset-Tasten, etwa Konferenzgespräch "
    "und UKW-Sendersuchlauf.",
    "[Funzioni avanzate]\n"
    "Questa opzione attiva le funzioni avanzate dei tasti dell'auricolare, come la chiamata in "
    "conferenza e la ricerca delle stazioni FM.",
    "[高度な機能]\n"
    "電話会議やFMスキャンなど、ヘッドセットのボタンの高度な機能を有効にします。",
    "[고급 기능]\n"
    "전화 회의, FM 검색 등 헤드셋 버튼의 고급 기능을 활성화합니다.",
    "[Funciones avanzadas]\n"
    "Esta opción activa las funciones avanzadas de los botones del auricular, como la "
    "multiconferencia o la búsqueda de emisoras FM.",
    "[Geavanceerde functies]\n"
    "Deze optie activeert de geavanceerde functies van de headsetknoppen, zoals vergadergesprekken "
    "en zoeken naar FM-zenders.",
    "[Дополнительные функции]\n"
    "Эта настройка включает дополнительные функции кнопок гарнитуры, например конференц-связь и "
    "поиск FM-станций.",
    "[高级功能]\n"
    "启用耳机按钮的高级功能，例如电话会议、FM 搜台。",
    "[Lisäominaisuudet]\n"
    "Tämä asetus ottaa käyttöön kuulokkeen painikkeiden lisäominaisuudet, kuten neuvottelupuhelun ja "
    "FM-asemien haun.",
    "[Pokročilé funkce]\n"
    "Tato možnost zapíná pokročilé funkce tlačítek headsetu, například konferenční hovor nebo "
    "vyhledávání stanic FM.",
    "[Funkcje zaawansowane]\n"
    "Ta opcja włącza zaawansowane funkcje przycisków zestawu słuchawkowego, takie jak połączenie "
    "konferencyjne czy wyszukiwanie stacji FM.",
};

// The version for a language that covers the spoken prompts and the voice commands together.
// kHelpHeadsetLanguage below has the same heading in every language but speaks of the prompts
// alone. The heading therefore does not tell the two apart on the page; the SettingHelp value that
// the caller picks does. When checking which of them a model shows, compare the body, not the
// title.
constexpr TextRow kHelpHeadsetLanguageCommand = {
    "[Headset Language]\n"
    "Select your voice prompt and voice command language.",
    "[Langue du casque]\n"
    "Sélectionnez la langue des annonces vocales et des commandes vocales.",
    "[Headset-Sprache]\n"
    "Wählen Sie die Sprache der Sprachansagen und Sprachbefehle.",
    "[Lingua auricolare]\n"
    "Selezionare la lingua dei messaggi vocali e dei comandi vocali.",
    "[ヘッドセットの言語]\n"
    "音声プロンプトと音声コマンドの言語を選択してください。",
    "[헤드셋 언어]\n"
    "음성 안내 및 음성 명령 언어를 선택하십시오.",
    "[Idioma del auricular]\n"
    "Seleccione el idioma de los avisos de voz y de los comandos de voz.",
    "[Taal headset]\n"
    "Selecteer de taal van de gesproken meldingen en spraakopdrachten.",
    "[Язык гарнитуры]\n"
    "Выберите язык голосовых подсказок и голосовых команд.",
    "[耳机语言]\n"
    "选择语音提示和语音命令的语言。",
    "[Kuulokkeen kieli]\n"
    "Valitse äänikehotteiden ja äänikomentojen kieli.",
    "[Jazyk headsetu]\n"
    "Vyberte jazyk hlasových výzev a hlasových příkazů.",
    "[Język zestawu słuchawkowego]\n"
    "Wybierz język komunikatów głosowych i poleceń głosowych.",
};

// Differs from kHelpHeadsetLanguage in the heading alone, which speaks of a unit instead of a
// headset; the bodies are the same in all thirteen columns. A change to the sentence belongs in
// both rows. It covers the voice prompts and does not mention voice commands, unlike
// kHelpHeadsetLanguageCommand. The bracketed name should follow the label of the setting in the
// same language, since that is how users connect the help with the row they clicked.
constexpr TextRow kHelpUnitLanguage = {
    "[Unit Language]\n"
    "Select your voice prompt language.",
    "[Langue de l'unité]\n"
    "Sélectionnez la langue des annonces vocales.",
    "[Sprache der Einheit]\n"
    "Wählen Sie die Sprache der Sprachansagen.",
    "[Lingua unità]\n"
    "Selezionare la lingua dei messaggi vocali.",
    "[ユニットの言語]\n"
    "音声プロンプトの言語を選択してください。",
    "[유닛 언어]\n"
    "음성 안내 언어를 선택하십시오.",
    "[Idioma de la unidad]\n"
    "Seleccione el idioma de los avisos de voz.",
    "[Taal apparaat]\n"
    "Selecteer de taal van de gesproken meldingen.",
    "[Язык блока]\n"
    "Выберите язык голосовых подсказок.",
    "[主机语言]\n"
    "选择语音提示的语言。",
    "[Laitteen kieli]\n"
    "Valitse äänikehotteiden kieli.",
    "[Jazyk jednotky]\n"
    "Vyberte jazyk hlasových výzev.",
    "[Język urządzenia]\n"
    "Wybierz język komunikatów głosowych.",
};

// Third of the language texts: heading of kHelpHeadsetLanguageCommand, body of kHelpUnitLanguage.
// It promises the prompts alone, so it suits a setting that does not change the language of voice
// commands. Each column is one heading, one line break and one sentence, the smallest form a help
// text takes here. The three rows stay separate because each SettingHelp value needs a complete
// row of its own.
constexpr TextRow kHelpHeadsetLanguage = {
    "[Headset Language]\n"
    "Select your voice prompt language.",
    "[Langue du casque]\n"
    "Sélectionnez la langue des annonces vocales.",
    "[Headset-Sprache]\n"
    "Wählen Sie die Sprache der Sprachansagen.",
    "[Lingua auricolare]\n"
    "Selezionare la lingua dei messaggi vocali.",
    "[ヘッドセットの言語]\n"
    "音声プロンプトの言語を選択してください。",
    "[헤드셋 언어]\n"
    "음성 안내 언어를 선택하십시오.",
    "[Idioma del auricular]\n"
    "Seleccione el idioma de los avisos de voz.",
    "[Taal headset]\n"
    "Selecteer de taal van de gesproken meldingen.",
    "[Язык гарнитуры]\n"
    "Выберите язык голосовых подсказок.",
    "[耳机语言]\n"
    "选择语音提示的语言。",
    "[Kuulokkeen kieli]\n"
    "Valitse äänikehotteiden kieli.",
    "[Jazyk headsetu]\n"
    "Vyberte jazyk hlasových výzev.",
    "[Język zestawu słuchawkowego]\n"
    "Wybierz język komunikatów głosowych.",
};

// Tells users when to touch the setting at all: when other groups on the same kind of network
// disturb the intercom. It gives no channel numbers and no default, so it holds for devices with
// different ranges. AdjustDefaultsToDevice sets the channel setting to 1 for model 0x3128 when
// DEFAULT is pressed, without this text saying so. The network's name is the same in all columns
// and is not translated; Finnish adds a case ending to it where the grammar asks for one.
constexpr TextRow kHelpChannelSetting = {
    "[Channel Setting]\n"
    "If the Lattice intercom communication experiences interference because other groups are also "
    "using Lattice, change the channel.",
    "[Réglage du canal]\n"
    "Si la communication par intercom Lattice subit des interférences parce que d'autres groupes "
    "utilisent aussi Lattice, changez de canal.",
    "[Kanaleinstellung]\n"
    "Wenn die Lattice-Intercom-Verbindung gestört wird, weil andere Gruppen ebenfalls Lattice "
    "nutzen, wechseln Sie den Kanal.",
    "[Impostazione canale]\n"
    "Se la comunicazione intercom Lattice subisce interferenze perché anche altri gruppi usano "
    "Lattice, cambiare canale.",
    "[チャンネル設定]\n"
    "ほかのグループもLatticeを使用しているためにLatticeインターコムの通信に干渉が起きる場合は、チャンネルを変更してください。",
    "[채널 설정]\n"
    "다른 그룹도 Lattice를 사용하고 있어 Lattice 인터콤 통신에 간섭이 생기면 채널을 변경하십시오.",
    "[Ajuste de canal]\n"
    "Si la comunicación por intercomunicador Lattice sufre interferencias porque otros grupos "
    "también usan Lattice, cambie de canal.",
    "[Kanaalinstelling]\n"
    "Als de Lattice-intercomverbinding storing ondervindt omdat andere groepen ook Lattice "
    "gebruiken, kiest u een ander kanaal.",
    "[Настройка канала]\n"
    "Если связь по интеркому Lattice испытывает помехи из-за того, что другие группы тоже используют "
    "Lattice, смените канал.",
    "[频道设置]\n"
    "如果因其他组也在使用 Lattice 而导致 Lattice 对讲通信受到干扰，请更换频道。",
    "[Kanava-asetus]\n"
    "Jos Lattice-intercom-yhteydessä on häiriöitä, koska myös muut ryhmät käyttävät Latticea, vaihda "
    "kanavaa.",
    "[Nastavení kanálu]\n"
    "Pokud komunikaci přes interkom Lattice ruší jiné skupiny, které také používají Lattice, změňte "
    "kanál.",
    "[Ustawienie kanału]\n"
    "Jeśli w komunikacji przez interkom Lattice występują zakłócenia, ponieważ inne grupy również "
    "używają Lattice, zmień kanał.",
};

// The product is named in the text itself, in every column, and not through a "%s". The help
// therefore fits that one device; using the setting for another model would need a slot and a
// caller that fills it, as in the motion sensor text. Korean, Dutch and Chinese quote the
// setting's name in the body, which ties those columns to the label in two places. Recording
// starts when the device is switched on, without a further key press, and the translations have to
// keep that condition.
constexpr TextRow kHelpAutoStartRecording = {
    "[Auto-start Recording]\n"
    "When the Auto-Start Recording setting is enabled, the camera will automatically start recording "
    "video when the VRN-DOXI is powered on.",
    "[Démarrage auto de l'enregistrement]\n"
    "Lorsque le démarrage automatique de l'enregistrement est activé, la caméra commence "
    "automatiquement à enregistrer une vidéo à la mise sous tension du VRN-DOXI.",
    "[Automatischer Aufnahmestart]\n"
    "Wenn der automatische Aufnahmestart aktiviert ist, beginnt die Kamera automatisch mit der "
    "Videoaufnahme, sobald das VRN-DOXI eingeschaltet wird.",
    "[Avvio automatico registrazione]\n"
    "Quando l'avvio automatico della registrazione è attivato, la videocamera inizia automaticamente "
    "a registrare video all'accensione del VRN-DOXI.",
    "[録画の自動開始]\n"
    "録画の自動開始を有効にすると、VRN-DOXIの電源を入れたときにカメラが自動的にビデオの録画を開始します。",
    "[녹화 자동 시작]\n"
    "“녹화 자동 시작” 설정을 활성화하면 VRN-DOXI의 전원을 켤 때 카메라가 자동으로 동영상 녹화를 시작합니다.",
    "[Inicio automático de grabación]\n"
    "Cuando el inicio automático de grabación está activado, la cámara empieza a grabar vídeo "
    "automáticamente al encender el VRN-DOXI.",
    "[Opname automatisch starten]\n"
    "Wanneer ‘Opname automatisch starten’ is ingeschakeld, begint de camera automatisch video op te "
    "nemen zodra de VRN-DOXI wordt ingeschakeld.",
    "[Автозапуск записи]\n"
    "Если включён автозапуск записи, камера автоматически начинает запись видео при включении "
    "VRN-DOXI.",
    "[自动开始录像]\n"
    "启用“自动开始录像”设置后，VRN-DOXI 开机时相机将自动开始录制视频。",
    "[Tallennuksen automaattinen aloitus]\n"
    "Kun tallennuksen automaattinen aloitus on käytössä, kamera aloittaa videon tallennuksen "
    "automaattisesti, kun VRN-DOXI käynnistetään.",
    "[Automatické spuštění nahrávání]\n"
    "Je-li zapnuto automatické spuštění nahrávání, kamera po zapnutí zařízení VRN-DOXI automaticky "
    "začne nahrávat video.",
    "[Automatyczny start nagrywania]\n"
    "Gdy automatyczny start nagrywania jest włączony, kamera automatycznie zaczyna nagrywać wideo po "
    "włączeniu urządzenia VRN-DOXI.",
};

// Japanese, Korean, Russian, Chinese, Finnish, Czech and Polish take the name from the label
// table (one "%s").
constexpr TextRow kHelpAudioBoost = {
    "[Audio Boost]\n"
    "If enabled, this function allows the audio exploitation to the maximum levels.",
    "[Amplification audio]\n"
    "Si cette fonction est activée, elle permet d'exploiter l'audio jusqu'aux niveaux maximaux.",
    "[Audioverstärkung]\n"
    "Wenn diese Funktion aktiviert ist, kann die Lautstärke bis zum Maximum ausgeschöpft werden.",
    "[Potenziamento audio]\n"
    "Se attivata, questa funzione consente di sfruttare l'audio fino ai livelli massimi.",
    "[%s]\n"
    "有効にすると、オーディオを最大レベルまで活用できます。",
    "[%s]\n"
    "활성화하면 오디오를 최대 레벨까지 활용할 수 있습니다.",
    "[Refuerzo de audio]\n"
    "Si está activada, esta función permite aprovechar el audio hasta los niveles máximos.",
    "[Audioversterking]\n"
    "Als deze functie is ingeschakeld, wordt het geluid tot de maximale niveaus benut.",
    "[%s]\n"
    "Если эта функция включена, звук можно усиливать до максимального уровня.",
    "[%s]\n"
    "启用后，此功能可将音频发挥到最高水平。",
    "[%s]\n"
    "Kun tämä toiminto on käytössä, ääni hyödynnetään enimmäistasolle asti.",
    "[%s]\n"
    "Je-li tato funkce zapnutá, umožňuje využít zvuk až do maximální úrovně.",
    "[%s]\n"
    "Gdy ta funkcja jest włączona, pozwala wykorzystać dźwięk do maksymalnego poziomu.",
};

// Each of the thirteen columns quotes the setting's name in the body in addition to the heading,
// so the label stands twice per language and both must be changed together. The names are written
// out, whereas kHelpAudioBoost just above lets seven languages take theirs from the label table
// through a slot. The quotation marks follow the language, with no-break spaces inside the French
// ones. The text ties the effect to connected HD speakers and promises nothing for other speakers.
constexpr TextRow kHelpHdSpeakerAccessory = {
    "[HD Speaker Accessory]\n"
    "If the “HD Speaker Accessory” setting is activated, you can hear optimal sound from the "
    "connected HD speakers.",
    "[Accessoire haut-parleurs HD]\n"
    "Si le réglage «\u00A0Accessoire haut-parleurs HD\u00A0» est activé, vous profitez d'un son "
    "optimal avec les haut-parleurs HD connectés.",
    "[HD-Lautsprecher-Zubehör]\n"
    "Wenn die Einstellung „HD-Lautsprecher-Zubehör“ aktiviert ist, hören Sie optimalen Klang über "
    "die angeschlossenen HD-Lautsprecher.",
    "[Accessorio altoparlanti HD]\n"
    "Se l'impostazione “Accessorio altoparlanti HD” è attivata, è possibile ascoltare un suono "
    "ottimale dagli altoparlanti HD collegati.",
    "[HDスピーカーアクセサリー]\n"
    "「HDスピーカーアクセサリー」設定を有効にすると、接続したHDスピーカーから最適なサウンドを聞くことができます。",
    "[HD 스피커 액세서리]\n"
    "“HD 스피커 액세서리” 설정을 활성화하면 연결된 HD 스피커에서 최적의 사운드를 들을 수 있습니다.",
    "[Accesorio de altavoces HD]\n"
    "Si el ajuste «Accesorio de altavoces HD» está activado, podrá oír un sonido óptimo con los "
    "altavoces HD conectados.",
    "[HD-luidsprekeraccessoire]\n"
    "Als de instelling ‘HD-luidsprekeraccessoire’ is ingeschakeld, hoort u optimaal geluid via de "
    "aangesloten HD-luidsprekers.",
    "[Аксессуар: HD-динамики]\n"
    "Если настройка «Аксессуар: HD-динамики» включена, подключённые HD-динамики звучат оптимально.",
    "[HD 扬声器配件]\n"
    "启用“HD 扬声器配件”设置后，您可以从连接的 HD 扬声器听到最佳音效。",
    "[HD-kaiutinlisävaruste]\n"
    "Kun asetus ”HD-kaiutinlisävaruste” on käytössä, kuulet liitetyistä HD-kaiuttimista parhaan "
    "mahdollisen äänen.",
    "[HD reproduktory (příslušenství)]\n"
    "Je-li zapnuto nastavení „HD reproduktory (příslušenství)“, uslyšíte z připojených HD "
    "reproduktorů optimální zvuk.",
    "[Głośniki HD (akcesorium)]\n"
    "Gdy ustawienie „Głośniki HD (akcesorium)” jest włączone, podłączone głośniki HD zapewniają "
    "optymalny dźwięk.",
};

// The heading names a partner microphone while the SettingHelp value is called MicrophoneType;
// look for this row by the value, not by the words on the screen. The sentence asks the user to
// pick the microphone that is really fitted, because the sound is tuned to that choice. It lists
// no microphones, so new entries in the option list do not affect it. kHelpSpeakers below says the
// same about the speakers.
constexpr TextRow kHelpMicrophoneType = {
    "[Premium Partner Mic]\n"
    "Select your microphone correctly to enjoy optimized audio quality.",
    "[Micro Premium Partner]\n"
    "Sélectionnez correctement votre microphone pour profiter d'une qualité audio optimisée.",
    "[Premium Partner-Mikrofon]\n"
    "Wählen Sie Ihr Mikrofon richtig aus, um eine optimierte Audioqualität zu genießen.",
    "[Microfono Premium Partner]\n"
    "Selezionare correttamente il microfono per ottenere una qualità audio ottimizzata.",
    "[プレミアムパートナーマイク]\n"
    "最適な音質を楽しむために、お使いのマイクを正しく選択してください。",
    "[프리미엄 파트너 마이크]\n"
    "최적화된 음질을 즐기려면 마이크를 올바르게 선택하십시오.",
    "[Micrófono Premium Partner]\n"
    "Seleccione correctamente su micrófono para disfrutar de una calidad de audio optimizada.",
    "[Premium Partner-microfoon]\n"
    "Selecteer de juiste microfoon voor een optimale audiokwaliteit.",
    "[Микрофон Premium Partner]\n"
    "Правильно выберите свой микрофон, чтобы получить оптимальное качество звука.",
    "[Premium Partner 麦克风]\n"
    "请正确选择您的麦克风，以享受优化的音质。",
    "[Premium Partner -mikrofoni]\n"
    "Valitse mikrofonisi oikein, niin saat optimoidun äänenlaadun.",
    "[Mikrofon Premium Partner]\n"
    "Správně vyberte svůj mikrofon, abyste si užili optimalizovanou kvalitu zvuku.",
    "[Mikrofon Premium Partner]\n"
    "Wybierz prawidłowo swój mikrofon, aby cieszyć się zoptymalizowaną jakością dźwięku.",
};

// Parallel to kHelpMicrophoneType, with speakers in place of the microphone; a change of wording
// in one usually belongs in the other so that the two read alike. No speaker model is named.
// DEFAULT does touch a speaker setting for one model: the table row of 0x3215 sets SetSpeakers3(0)
// after copying the device's words 4 and 3, so pressing DEFAULT there can undo the choice that
// this help asks the user to make.
constexpr TextRow kHelpSpeakers = {
    "[Speakers]\n"
    "Select your speakers correctly to enjoy optimized audio quality.",
    "[Haut-parleurs]\n"
    "Sélectionnez correctement vos haut-parleurs pour profiter d'une qualité audio optimisée.",
    "[Lautsprecher]\n"
    "Wählen Sie Ihre Lautsprecher richtig aus, um eine optimierte Audioqualität zu genießen.",
    "[Altoparlanti]\n"
    "Selezionare correttamente gli altoparlanti per ottenere una qualità audio ottimizzata.",
    "[スピーカー]\n"
    "最適な音質を楽しむために、お使いのスピーカーを正しく選択してください。",
    "[스피커]\n"
    "최적화된 음질을 즐기려면 스피커를 올바르게 선택하십시오.",
    "[Altavoces]\n"
    "Seleccione correctamente sus altavoces para disfrutar de una calidad de audio optimizada.",
    "[Luidsprekers]\n"
    "Selecteer de juiste luidsprekers voor een optimale audiokwaliteit.",
    "[Динамики]\n"
    "Правильно выберите свои динамики, чтобы получить оптимальное качество звука.",
    "[扬声器]\n"
    "请正确选择您的扬声器，以享受优化的音质。",
    "[Kaiuttimet]\n"
    "Valitse kaiuttimesi oikein, niin saat optimoidun äänenlaadun.",
    "[Reproduktory]\n"
    "Správně vyberte své reproduktory, abyste si užili optimalizovanou kvalitu zvuku.",
    "[Głośniki]\n"
    "Wybierz prawidłowo swoje głośniki, aby cieszyć się zoptymalizowaną jakością dźwięku.",
};

// Explains a list of five options: off, balance, and a boost for bass, middle and treble. The
// three ranges join without a gap at 250 Hz and 4 kHz, from 20 Hz up to 20 kHz. The option names
// must be the words of this list, which are not those of the presets below: German, for example,
// has "Bass Boost" here and "Bassverstärkung" there, and Dutch has it the other way round. Making
// the two texts alike would separate one of them from its list. Russian writes the units in
// Cyrillic letters.
constexpr TextRow kHelpEqualizerBands = {
    "[Audio Equalizer]\n"
    "Increase / decrease the decibel level of different frequency ranges of audio. Off will not make "
    "any changes to the audio. Balance will adjust all of the frequency ranges to be the same volume "
    "level (0 dB). Bass Boost will increase the bass range of audio (20 Hz - 250 Hz). Mid Boost will "
    "increase the mid range of audio (250 Hz - 4 kHz). Treble Boost will increase the high range of "
    "audio (4 kHz - 20 kHz).",
    "[Égaliseur audio]\n"
    "Augmente ou diminue le niveau en décibels des différentes plages de fréquences audio. Désactivé "
    "ne modifie pas le son. Balance règle toutes les plages de fréquences au même niveau de volume "
    "(0 dB). Renfort des basses accentue les basses (20 Hz - 250 Hz). Renfort des médiums accentue "
    "les médiums (250 Hz - 4 kHz). Renfort des aigus accentue les aigus (4 kHz - 20 kHz).",
    "[Audio-Equalizer]\n"
    "Erhöht oder senkt den Dezibelpegel verschiedener Frequenzbereiche des Tons. Aus verändert den "
    "Ton nicht. Balance stellt alle Frequenzbereiche auf denselben Pegel (0 dB) ein. Bass Boost "
    "verstärkt den Bassbereich (20 Hz - 250 Hz). Mid Boost verstärkt den mittleren Bereich (250 Hz - "
    "4 kHz). Treble Boost verstärkt den Höhenbereich (4 kHz - 20 kHz).",
    "[Equalizzatore audio]\n"
    "Aumenta o diminuisce il livello in decibel delle diverse gamme di frequenza dell'audio. "
    "Disattivato non modifica l'audio. Bilanciato porta tutte le gamme di frequenza allo stesso "
    "livello di volume (0 dB). Potenziamento bassi aumenta la gamma dei bassi (20 Hz - 250 Hz). "
    "Potenziamento medi aumenta la gamma dei medi (250 Hz - 4 kHz). Potenziamento alti aumenta la "
    "gamma degli alti (4 kHz - 20 kHz).",
    "[オーディオイコライザー]\n"
    "オーディオの各周波数帯域のデシベルレベルを上げ下げします。「オフ」は音声を変更しません。「バランス」はすべての周波数帯域を同じ音量レベル (0 dB) に調整します。「低音強調」は低音域 "
    "(20 Hz - 250 Hz) を強調します。「中音強調」は中音域 (250 Hz - 4 kHz) を強調します。「高音強調」は高音域 (4 kHz - 20 kHz) を強調します。",
    "[오디오 이퀄라이저]\n"
    "오디오의 여러 주파수 대역의 데시벨 레벨을 높이거나 낮춥니다. 끄기는 오디오를 변경하지 않습니다. 밸런스는 모든 주파수 대역을 같은 볼륨 레벨(0 dB)로 조정합니다. "
    "저음 강조는 저음역(20 Hz - 250 Hz)을 높입니다. 중음 강조는 중음역(250 Hz - 4 kHz)을 높입니다. 고음 강조는 고음역(4 kHz - 20 kHz)을 "
    "높입니다.",
    "[Ecualizador de audio]\n"
    "Aumenta o reduce el nivel en decibelios de los distintos rangos de frecuencia del audio. "
    "Desactivado no modifica el audio. Balance ajusta todos los rangos de frecuencia al mismo nivel "
    "de volumen (0 dB). Refuerzo de graves aumenta los graves (20 Hz - 250 Hz). Refuerzo de medios "
    "aumenta los medios (250 Hz - 4 kHz). Refuerzo de agudos aumenta los agudos (4 kHz - 20 kHz).",
    "[Audio-equalizer]\n"
    "Verhoogt of verlaagt het decibelniveau van verschillende frequentiebereiken van het geluid. Uit "
    "verandert niets aan het geluid. Balans stelt alle frequentiebereiken in op hetzelfde "
    "volumeniveau (0 dB). Basversterking versterkt het basbereik (20 Hz - 250 Hz). Middenversterking "
    "versterkt het middenbereik (250 Hz - 4 kHz). Hogetonenversterking versterkt het hoge bereik (4 "
    "kHz - 20 kHz).",
    "[Эквалайзер]\n"
    "Повышает или понижает уровень в децибелах для разных диапазонов частот звука. «Выкл.» не "
    "изменяет звук. «Баланс» выравнивает все диапазоны частот до одного уровня громкости (0 дБ). "
    "«Усиление басов» усиливает низкие частоты (20 Гц - 250 Гц). «Усиление средних частот» усиливает "
    "средние частоты (250 Гц - 4 кГц). «Усиление высоких частот» усиливает высокие частоты (4 кГц - "
    "20 кГц).",
    "[音频均衡器]\n"
    "提高或降低音频不同频率范围的分贝电平。“关闭”不会对音频做任何更改。“平衡”将所有频率范围调整为相同的音量电平 (0 dB)。“低音增强”提升低音范围 (20 Hz - 250 "
    "Hz)。“中音增强”提升中音范围 (250 Hz - 4 kHz)。“高音增强”提升高音范围 (4 kHz - 20 kHz)。",
    "[Taajuuskorjain]\n"
    "Nostaa tai laskee äänen eri taajuusalueiden desibelitasoa. Pois ei muuta ääntä. Tasapaino "
    "säätää kaikki taajuusalueet samalle äänenvoimakkuustasolle (0 dB). Bassokorostus vahvistaa "
    "bassoaluetta (20 Hz - 250 Hz). Keskiäänikorostus vahvistaa keskiäänialuetta (250 Hz - 4 kHz). "
    "Diskanttikorostus vahvistaa diskanttialuetta (4 kHz - 20 kHz).",
    "[Ekvalizér zvuku]\n"
    "Zvyšuje nebo snižuje úroveň v decibelech u různých frekvenčních pásem zvuku. Vypnuto zvuk nijak "
    "nemění. Vyvážený nastaví všechna frekvenční pásma na stejnou úroveň hlasitosti (0 dB). Zesílení "
    "basů zvýrazní basy (20 Hz - 250 Hz). Zesílení středů zvýrazní středy (250 Hz - 4 kHz). Zesílení "
    "výšek zvýrazní výšky (4 kHz - 20 kHz).",
    "[Korektor dźwięku]\n"
    "Zwiększa lub zmniejsza poziom w decybelach różnych zakresów częstotliwości dźwięku. Wyłączony "
    "nie zmienia dźwięku. Zrównoważony ustawia wszystkie zakresy częstotliwości na ten sam poziom "
    "głośności (0 dB). Wzmocnienie basów podbija niskie tony (20 Hz - 250 Hz). Wzmocnienie średnich "
    "podbija średnie tony (250 Hz - 4 kHz). Wzmocnienie wysokich podbija wysokie tony (4 kHz - 20 "
    "kHz).",
};

// Explains another equaliser list: music balance, music enhanced, voice, bass boost and treble
// boost. It has no off entry and no middle boost, although the heading is the same as in
// kHelpEqualizerBands. Here bass means 130 Hz and below, treble 6 kHz and above; these limits
// differ from the 250 Hz and 4 kHz of the other text and must not be evened out.
// kHelpEqualizerPresetsShort repeats the whole text without the two limits, so a changed sentence
// has to be carried over to it in thirteen languages.
constexpr TextRow kHelpEqualizerPresets = {
    "[Audio Equalizer]\n"
    "Increase / decrease the decibel level of different frequency ranges of audio. Music Balance "
    "will adjust the frequency response to give the most natural balance between lows, mids, and "
    "highs. Music Enhanced will lower the midrange frequencies slightly. Voice will increase the "
    "midrange frequencies of the human voice and reduce environmental noise to improve the clarity "
    "with voice communication. Bass Boost will increase the bass range of audio (130 Hz and below). "
    "Treble Boost will increase the high range of audio (6 kHz and above).",
    "[Égaliseur audio]\n"
    "Augmente ou diminue le niveau en décibels des différentes plages de fréquences audio. Musique "
    "équilibrée ajuste la réponse en fréquence pour obtenir l'équilibre le plus naturel entre "
    "graves, médiums et aigus. Musique enrichie abaisse légèrement les fréquences médiums. Voix "
    "renforce les fréquences médiums de la voix humaine et réduit le bruit ambiant pour une "
    "meilleure clarté des communications vocales. Renfort des basses accentue les basses (130 Hz et "
    "moins). Accentuation des aigus accentue les aigus (6 kHz et plus).",
    "[Audio-Equalizer]\n"
    "Erhöht oder senkt den Dezibelpegel verschiedener Frequenzbereiche des Tons. Musik-Balance passt "
    "den Frequenzgang für die natürlichste Balance zwischen Tiefen, Mitten und Höhen an. Musik "
    "optimiert senkt die mittleren Frequenzen leicht ab. Sprache hebt die mittleren Frequenzen der "
    "menschlichen Stimme an und verringert Umgebungsgeräusche, damit Sprachverbindungen klarer "
    "klingen. Bassverstärkung verstärkt den Bassbereich (130 Hz und darunter). Höhenverstärkung "
    "verstärkt den Höhenbereich (6 kHz und darüber).",
    "[Equalizzatore audio]\n"
    "Aumenta o diminuisce il livello in decibel delle diverse gamme di frequenza dell'audio. Musica "
    "bilanciata regola la risposta in frequenza per ottenere l'equilibrio più naturale tra bassi, "
    "medi e alti. Musica migliorata abbassa leggermente le frequenze medie. Voce aumenta le "
    "frequenze medie della voce umana e riduce il rumore ambientale per migliorare la chiarezza "
    "delle comunicazioni vocali. Potenziamento bassi aumenta la gamma dei bassi (130 Hz e "
    "inferiori). Potenziamento alti aumenta la gamma degli alti (6 kHz e superiori).",
    "[オーディオイコライザー]\n"
    "オーディオの各周波数帯域のデシベルレベルを上げ下げします。「音楽バランス」は周波数特性を調整し、低音、中音、高音の最も自然なバランスにします。「音楽強化」は中音域の周波数をわずかに下げます。「音声」は人の声の中音域を強調し、周囲の雑音を低減して音声通話を聞き取りやすくします。「低音強調」は低音域 "
    "(130 Hz以下) を強調します。「高音強調」は高音域 (6 kHz以上) を強調します。",
    "[오디오 이퀄라이저]\n"
    "오디오의 여러 주파수 대역의 데시벨 레벨을 높이거나 낮춥니다. 음악 밸런스는 주파수 응답을 조정하여 저음, 중음, 고음 사이에서 가장 자연스러운 균형을 만듭니다. 음악 "
    "강화는 중음역 주파수를 약간 낮춥니다. 음성은 사람 목소리의 중음역 주파수를 높이고 주변 소음을 줄여 음성 통화를 더 또렷하게 합니다. 저음 강조는 저음역(130 Hz "
    "이하)을 높입니다. 고음 강조는 고음역(6 kHz 이상)을 높입니다.",
    "[Ecualizador de audio]\n"
    "Aumenta o reduce el nivel en decibelios de los distintos rangos de frecuencia del audio. Música "
    "equilibrada ajusta la respuesta en frecuencia para lograr el equilibrio más natural entre "
    "graves, medios y agudos. Música mejorada reduce ligeramente las frecuencias medias. Voz aumenta "
    "las frecuencias medias de la voz humana y reduce el ruido ambiental para mejorar la claridad de "
    "las comunicaciones de voz. Refuerzo de graves aumenta los graves (130 Hz e inferiores). "
    "Refuerzo de agudos aumenta los agudos (6 kHz y superiores).",
    "[Audio-equalizer]\n"
    "Verhoogt of verlaagt het decibelniveau van verschillende frequentiebereiken van het geluid. "
    "Muziekbalans past de frequentierespons aan voor de meest natuurlijke balans tussen lage, "
    "midden- en hoge tonen. Verrijkte muziek verlaagt de middenfrequenties licht. Spraak versterkt "
    "de middenfrequenties van de menselijke stem en vermindert omgevingsgeluid voor een duidelijkere "
    "spraakverbinding. Bass Boost versterkt het basbereik (130 Hz en lager). Treble Boost versterkt "
    "het hoge bereik (6 kHz en hoger).",
    "[Эквалайзер]\n"
    "Повышает или понижает уровень в децибелах для разных диапазонов частот звука. «Музыка: баланс» "
    "настраивает частотную характеристику для самого естественного баланса низких, средних и высоких "
    "частот. «Музыка: насыщенный звук» немного снижает средние частоты. «Голос» усиливает средние "
    "частоты человеческого голоса и снижает окружающий шум для более разборчивой голосовой связи. "
    "«Усиление басов» усиливает низкие частоты (130 Гц и ниже). «Усиление высоких частот» усиливает "
    "высокие частоты (6 кГц и выше).",
    "[音频均衡器]\n"
    "提高或降低音频不同频率范围的分贝电平。“音乐平衡”调整频率响应，使低音、中音和高音之间达到最自然的平衡。“音乐增强”会略微降低中频。“人声”提升人声的中频并降低环境噪音，使语音通话更清晰。“低音增强”提升低音范围 "
    "(130 Hz 及以下)。“高音增强”提升高音范围 (6 kHz 及以上)。",
    "[Taajuuskorjain]\n"
    "Nostaa tai laskee äänen eri taajuusalueiden desibelitasoa. Musiikkitasapaino säätää "
    "taajuusvasteen niin, että bassot, keskiäänet ja diskantit ovat mahdollisimman luonnollisessa "
    "tasapainossa. Tehostettu musiikki laskee keskitaajuuksia hieman. Puhe vahvistaa ihmisäänen "
    "keskitaajuuksia ja vähentää ympäristön melua, jotta puheyhteys on selkeämpi. Basson tehostus "
    "vahvistaa bassoaluetta (130 Hz ja alle). Diskantin tehostus vahvistaa diskanttialuetta (6 kHz "
    "ja yli).",
    "[Ekvalizér zvuku]\n"
    "Zvyšuje nebo snižuje úroveň v decibelech u různých frekvenčních pásem zvuku. Vyvážená hudba "
    "upraví frekvenční charakteristiku pro nejpřirozenější rovnováhu mezi basy, středy a výškami. "
    "Zvýrazněná hudba mírně sníží střední frekvence. Hlas zvýrazní střední frekvence lidského hlasu "
    "a sníží okolní hluk pro srozumitelnější hlasovou komunikaci. Zesílení basů zvýrazní basy (130 "
    "Hz a méně). Zesílení výšek zvýrazní výšky (6 kHz a více).",
    "[Korektor dźwięku]\n"
    "Zwiększa lub zmniejsza poziom w decybelach różnych zakresów częstotliwości dźwięku. "
    "Zrównoważona muzyka dostosowuje charakterystykę częstotliwościową, aby uzyskać najbardziej "
    "naturalną równowagę między tonami niskimi, średnimi i wysokimi. Wzbogacona muzyka lekko obniża "
    "średnie częstotliwości. Głos podbija średnie częstotliwości ludzkiego głosu i zmniejsza hałas "
    "otoczenia, aby poprawić wyrazistość rozmów. Wzmocnienie basów podbija niskie tony (130 Hz i "
    "niżej). Wzmocnienie wysokich podbija wysokie tony (6 kHz i wyżej).",
};

// The text of kHelpEqualizerPresets with the figures in brackets for bass and treble left out; the
// rest agrees column by column. It suits a device for which those limits should not be promised.
// The option names are those of the longer text, including the French word for the treble boost,
// which differs from the one in kHelpEqualizerBands. The three equaliser rows share their
// headings, so the heading cannot show which of them is on the screen; the bracketed figures, or
// their absence, can.
constexpr TextRow kHelpEqualizerPresetsShort = {
    "[Audio Equalizer]\n"
    "Increase / decrease the decibel level of different frequency ranges of audio. Music Balance "
    "will adjust the frequency response to give the most natural balance between lows, mids, and "
    "highs. Music Enhanced will lower the midrange frequencies slightly. Voice will increase the "
    "midrange frequencies of the human voice and reduce environmental noise to improve the clarity "
    "with voice communication. Bass Boost will increase the bass range of audio. Treble Boost will "
    "increase the high range of audio.",
    "[Égaliseur audio]\n"
    "Augmente ou diminue le niveau en décibels des différentes plages de fréquences audio. Musique "
    "équilibrée ajuste la réponse en fréquence pour obtenir l'équilibre le plus naturel entre "
    "graves, médiums et aigus. Musique enrichie abaisse légèrement les fréquences médiums. Voix "
    "renforce les fréquences médiums de la voix humaine et réduit le bruit ambiant pour une "
    "meilleure clarté des communications vocales. Renfort des basses accentue les basses. "
    "Accentuation des aigus accentue les aigus.",
    "[Audio-Equalizer]\n"
    "Erhöht oder senkt den Dezibelpegel verschiedener Frequenzbereiche des Tons. Musik-Balance passt "
    "den Frequenzgang für die natürlichste Balance zwischen Tiefen, Mitten und Höhen an. Musik "
    "optimiert senkt die mittleren Frequenzen leicht ab. Sprache hebt die mittleren Frequenzen der "
    "menschlichen Stimme an und verringert Umgebungsgeräusche, damit Sprachverbindungen klarer "
    "klingen. Bassverstärkung verstärkt den Bassbereich. Höhenverstärkung verstärkt den Höhenbereich.",
    "[Equalizzatore audio]\n"
    "Aumenta o diminuisce il livello in decibel delle diverse gamme di frequenza dell'audio. Musica "
    "bilanciata regola la risposta in frequenza per ottenere l'equilibrio più naturale tra bassi, "
    "medi e alti. Musica migliorata abbassa leggermente le frequenze medie. Voce aumenta le "
    "frequenze medie della voce umana e riduce il rumore ambientale per migliorare la chiarezza "
    "delle comunicazioni vocali. Potenziamento bassi aumenta la gamma dei bassi. Potenziamento alti "
    "aumenta la gamma degli alti.",
    "[オーディオイコライザー]\n"
    "オーディオの各周波数帯域のデシベルレベルを上げ下げします。「音楽バランス」は周波数特性を調整し、低音、中音、高音の最も自然なバランスにします。「音楽強化」は中音域の周波数をわずかに下げます。「音声」は人の声の中音域を強調し、周囲の雑音を低減して音声通話を聞き取りやすくします。「低音強調」は低音域を強調します。「高音強調」は高音域を強調します。",
    "[오디오 이퀄라이저]\n"
    "오디오의 여러 주파수 대역의 데시벨 레벨을 높이거나 낮춥니다. 음악 밸런스는 주파수 응답을 조정하여 저음, 중음, 고음 사이에서 가장 자연스러운 균형을 만듭니다. 음악 "
    "강화는 중음역 주파수를 약간 낮춥니다. 음성은 사람 목소리의 중음역 주파수를 높이고 주변 소음을 줄여 음성 통화를 더 또렷하게 합니다. 저음 강조는 저음역을 높입니다. "
    "고음 강조는 고음역을 높입니다.",
    "[Ecualizador de audio]\n"
    "Aumenta o reduce el nivel en decibelios de los distintos rangos de frecuencia del audio. Música "
    "equilibrada ajusta la respuesta en frecuencia para lograr el equilibrio más natural entre "
    "graves, medios y agudos. Música mejorada reduce ligeramente las frecuencias medias. Voz aumenta "
    "las frecuencias medias de la voz humana y reduce el ruido ambiental para mejorar la claridad de "
    "las comunicaciones de voz. Refuerzo de graves aumenta los graves. Refuerzo de agudos aumenta "
    "los agudos.",
    "[Audio-equalizer]\n"
    "Verhoogt of verlaagt het decibelniveau van verschillende frequentiebereiken van het geluid. "
    "Muziekbalans past de frequentierespons aan voor de meest natuurlijke balans tussen lage, "
    "midden- en hoge tonen. Verrijkte muziek verlaagt de middenfrequenties licht. Spraak versterkt "
    "de middenfrequenties van de menselijke stem en vermindert omgevingsgeluid voor een duidelijkere "
    "spraakverbinding. Bass Boost versterkt het basbereik. Treble Boost versterkt het hoge bereik.",
    "[Эквалайзер]\n"
    "Повышает или понижает уровень в децибелах для разных диапазонов частот звука. «Музыка: баланс» "
    "настраивает частотную характеристику для самого естественного баланса низких, средних и высоких "
    "частот. «Музыка: насыщенный звук» немного снижает средние частоты. «Голос» усиливает средние "
    "частоты человеческого голоса и снижает окружающий шум для более разборчивой голосовой связи. "
    "«Усиление басов» усиливает низкие частоты. «Усиление высоких частот» усиливает высокие частоты.",
    "[音频均衡器]\n"
    "提高或降低音频不同频率范围的分贝电平。“音乐平衡”调整频率响应，使低音、中音和高音之间达到最自然的平衡。“音乐增强”会略微降低中频。“人声”提升人声的中频并降低环境噪音，使语音通话更清晰。“低音增强”提升低音范围。“高音增强”提升高音范围。",
    "[Taajuuskorjain]\n"
    "Nostaa tai laskee äänen eri taajuusalueiden desibelitasoa. Musiikkitasapaino säätää "
    "taajuusvasteen niin, että bassot, keskiäänet ja diskantit ovat mahdollisimman luonnollisessa "
    "tasapainossa. Tehostettu musiikki laskee keskitaajuuksia hieman. Puhe vahvistaa ihmisäänen "
    "keskitaajuuksia ja vähentää ympäristön melua, jotta puheyhteys on selkeämpi. Basson tehostus "
    "vahvistaa bassoaluetta. Diskantin tehostus vahvistaa diskanttialuetta.",
    "[Ekvalizér zvuku]\n"
    "Zvyšuje nebo snižuje úroveň v decibelech u různých frekvenčních pásem zvuku. Vyvážená hudba "
    "upraví frekvenční charakteristiku pro nejpřirozenější rovnováhu mezi basy, středy a výškami. "
    "Zvýrazněná hudba mírně sníží střední frekvence. Hlas zvýrazní střední frekvence lidského hlasu "
    "a sníží okolní hluk pro srozumitelnější hlasovou komunikaci. Zesílení basů zvýrazní basy. "
    "Zesílení výšek zvýrazní výšky.",
    "[Korektor dźwięku]\n"
    "Zwiększa lub zmniejsza poziom w decybelach różnych zakresów częstotliwości dźwięku. "
    "Zrównoważona muzyka dostosowuje charakterystykę częstotliwościową, aby uzyskać najbardziej "
    "naturalną równowagę między tonami niskimi, średnimi i wysokimi. Wzbogacona muzyka lekko obniża "
    "średnie częstotliwości. Głos podbija średnie częstotliwości ludzkiego głosu i zmniejsza hałas "
    "otoczenia, aby poprawić wyrazistość rozmów. Wzmocnienie basów podbija niskie tony. Wzmocnienie "
    "wysokich podbija wysokie tony.",
};

// Three lines: the heading, the explanation and the default, so the second line break has to be
// kept in each language. The scale runs from 1, the lowest, to 5, the highest, and 3 is the middle
// and the default. The names of the two VOX functions stand in the body; Russian, Czech and Polish
// quote them as labels, and the quoted phone name equals the heading of kHelpVoxPhone. Renaming
// that setting therefore also means editing this row, kHelpVoxPhoneSensitivity and
// kHelpVoxSensitivityLevels. The French default line has a no-break space before its colon.
constexpr TextRow kHelpVoxSensitivity = {
    "[VOX Sensitivity]\n"
    "This feature determines the sensitivity level for VOX Phone and VOX Intercom. Level 5 is the "
    "highest sensitivity setting and 1 is the lowest.\n"
    "Default: 3",
    "[Sensibilité VOX]\n"
    "Cette fonction détermine le niveau de sensibilité du téléphone VOX et de l'intercom VOX. Le "
    "niveau 5 est la sensibilité la plus élevée et le niveau 1 la plus faible.\n"
    "Par défaut\u00A0: 3",
    "[VOX-Empfindlichkeit]\n"
    "Diese Funktion bestimmt die Empfindlichkeitsstufe für VOX-Telefon und VOX-Intercom. Stufe 5 ist "
    "die höchste Empfindlichkeit und Stufe 1 die niedrigste.\n"
    "Standard: 3",
    "[Sensibilità VOX]\n"
    "Questa funzione determina il livello di sensibilità del Telefono VOX e dell'Intercom VOX. Il livello "
    "5 è la sensibilità più alta e il livello 1 la più bassa.\n"
    "Predefinito: 3",
    "[VOX感度]\n"
    "この機能は、VOX電話とVOXインターコムの感度レベルを決めます。レベル5が最も高い感度で、1が最も低い感度です。\n"
    "初期値：3",
    "[VOX 감도]\n"
    "이 기능은 VOX 전화와 VOX 인터콤의 감도 레벨을 결정합니다. 레벨 5가 가장 높은 감도이고 1이 가장 낮은 감도입니다.\n"
    "기본값: 3",
    "[Sensibilidad VOX]\n"
    "Esta función determina el nivel de sensibilidad del teléfono VOX y del intercomunicador VOX. El "
    "nivel 5 es la sensibilidad más alta y el 1 la más baja.\n"
    "Predeterminado: 3",
    "[VOX-gevoeligheid]\n"
    "Deze functie bepaalt het gevoeligheidsniveau voor VOX-telefoon en VOX-intercom. Niveau 5 is de "
    "hoogste gevoeligheid en 1 de laagste.\n"
    "Standaard: 3",
    "[Чувствительность VOX]\n"
    "Эта функция определяет уровень чувствительности для функций «VOX для телефона» и «VOX для "
    "интеркома». Уровень 5 — самая высокая чувствительность, 1 — самая низкая.\n"
    "По умолчанию: 3",
    "[VOX 灵敏度]\n"
    "此功能决定 VOX 电话和 VOX 对讲的灵敏度级别。5 级为最高灵敏度，1 级为最低。\n"
    "默认值：3",
    "[VOX-herkkyys]\n"
    "Tämä toiminto määrää VOX-puhelimen ja VOX-intercomin herkkyystason. Taso 5 on suurin herkkyys "
    "ja 1 pienin.\n"
    "Oletus: 3",
    "[Citlivost VOX]\n"
    "Tato funkce určuje úroveň citlivosti funkcí „VOX pro telefon“ a „VOX pro interkom“. Úroveň 5 je "
    "nejvyšší citlivost a 1 nejnižší.\n"
    "Výchozí: 3",
    "[Czułość VOX]\n"
    "Ta funkcja określa poziom czułości dla funkcji „Telefon VOX” i „Interkom VOX”. Poziom 5 oznacza "
    "najwyższą czułość, a 1 najniższą.\n"
    "Domyślnie: 3",
};

// For devices whose setting acts on VOX Phone alone: the intercom is not mentioned, unlike in
// kHelpVoxSensitivity. The range of 1 to 5 and the default of 3 are the same, but the lowest level
// is named first here. The heading is shared by the four VOX sensitivity texts, so users tell them
// apart by the body alone. The default line ends in a full stop except in Japanese, Korean and
// Chinese. Heading, explanation and default make three lines, as the shape check expects of each
// column.
constexpr TextRow kHelpVoxPhoneSensitivity = {
    "[VOX Sensitivity]\n"
    "This feature determines the sensitivity level for VOX Phone. Level 1 has the lowest sensitivity "
    "level and Level 5 has the highest sensitivity level.\n"
    "Default: 3.",
    "[Sensibilité VOX]\n"
    "Cette fonction détermine le niveau de sensibilité du téléphone VOX. Le niveau 1 correspond à la "
    "sensibilité la plus faible et le niveau 5 à la plus élevée.\n"
    "Par défaut\u00A0: 3.",
    "[VOX-Empfindlichkeit]\n"
    "Diese Funktion bestimmt die Empfindlichkeitsstufe für VOX-Telefon. Stufe 1 hat die niedrigste "
    "und Stufe 5 die höchste Empfindlichkeit.\n"
    "Standard: 3.",
    "[Sensibilità VOX]\n"
    "Questa funzione determina il livello di sensibilità del Telefono VOX. Il livello 1 ha la "
    "sensibilità più bassa e il livello 5 la più alta.\n"
    "Predefinito: 3.",
    "[VOX感度]\n"
    "この機能は、VOX電話の感度レベルを決めます。レベル1が最も低い感度で、レベル5が最も高い感度です。\n"
    "初期値：3",
    "[VOX 감도]\n"
    "이 기능은 VOX 전화의 감도 레벨을 결정합니다. 레벨 1이 가장 낮은 감도이고 레벨 5가 가장 높은 감도입니다.\n"
    "기본값: 3",
    "[Sensibilidad VOX]\n"
    "Esta función determina el nivel de sensibilidad del teléfono VOX. El nivel 1 tiene la "
    "sensibilidad más baja y el nivel 5 la más alta.\n"
    "Predeterminado: 3.",
    "[VOX-gevoeligheid]\n"
    "Deze functie bepaalt het gevoeligheidsniveau voor VOX-telefoon. Niveau 1 heeft de laagste "
    "gevoeligheid en niveau 5 de hoogste.\n"
    "Standaard: 3.",
    "[Чувствительность VOX]\n"
    "Эта функция определяет уровень чувствительности для функции «VOX для телефона». Уровень 1 — "
    "самая низкая чувствительность, уровень 5 — самая высокая.\n"
    "По умолчанию: 3.",
    "[VOX 灵敏度]\n"
    "此功能决定 VOX 电话的灵敏度级别。1 级灵敏度最低，5 级灵敏度最高。\n"
    "默认值：3",
    "[VOX-herkkyys]\n"
    "Tämä toiminto määrää VOX-puhelimen herkkyystason. Tasolla 1 herkkyys on pienin ja tasolla 5 "
    "suurin.\n"
    "Oletus: 3.",
    "[Citlivost VOX]\n"
    "Tato funkce určuje úroveň citlivosti funkce „VOX pro telefon“. Úroveň 1 má nejnižší citlivost a "
    "úroveň 5 nejvyšší.\n"
    "Výchozí: 3.",
    "[Czułość VOX]\n"
    "Ta funkcja określa poziom czułości dla funkcji „Telefon VOX”. Poziom 1 oznacza najniższą czułość, "
    "a poziom 5 najwyższą.\n"
    "Domyślnie: 3.",
};

// English in Czech and Polish.
constexpr TextRow kHelpVoxSensitivityShort = {
    kHelpVoxSensitivityShortEn,
    "[Sensibilité VOX]\n"
    "Réglage du niveau de sensibilité du téléphone VOX et de l'intercom VOX, de 5 (sensibilité la "
    "plus élevée) à 1 (la plus faible).",
    "[VOX-Empfindlichkeit]\n"
    "Einstellung der Empfindlichkeitsstufe für VOX-Telefon und VOX-Intercom, von 5 (höchste "
    "Empfindlichkeit) bis 1 (niedrigste).",
    "[Sensibilità VOX]\n"
    "Impostazione del livello di sensibilità del Telefono VOX e dell'Intercom VOX, da 5 (sensibilità "
    "massima) a 1 (minima).",
    "[VOX感度]\n"
    "電話VOXとインターコムVOXの感度レベルを、5 (最も高い感度) から1 (最も低い感度) までで設定します。",
    "[VOX 감도]\n"
    "전화 VOX와 인터콤 VOX의 감도 레벨을 5(가장 높은 감도)부터 1(가장 낮은 감도)까지 설정합니다.",
    "[Sensibilidad VOX]\n"
    "Ajuste del nivel de sensibilidad del teléfono VOX y del intercomunicador VOX, de 5 "
    "(sensibilidad más alta) a 1 (la más baja).",
    "[VOX-gevoeligheid]\n"
    "Instelling van het gevoeligheidsniveau voor VOX-telefoon en VOX-intercom, van 5 (hoogste "
    "gevoeligheid) tot 1 (laagste).",
    "[Чувствительность VOX]\n"
    "Настройка уровня чувствительности VOX для телефона и интеркома: от 5 (самая высокая "
    "чувствительность) до 1 (самая низкая).",
    "[VOX 灵敏度]\n"
    "设置电话 VOX 和对讲 VOX 的灵敏度级别，从 5 (最高灵敏度) 到 1 (最低)。",
    "[VOX-herkkyys]\n"
    "VOX-puhelimen ja VOX-intercomin herkkyystason asetus välillä 5 (suurin herkkyys) – 1 (pienin).",
    kHelpVoxSensitivityShortEn,
    kHelpVoxSensitivityShortEn,
};

// The version with three named levels in place of the numbers: high, medium and low, with medium
// as the default. The words have to be those of the option list, and the default line repeats one
// of them, so a changed option word means two edits per column. Their form follows the word for
// sensitivity: Polish and Russian use feminine forms here, while the gain buttons further down
// have "Niski" and the shortened Russian words. The two sets must not be swapped, although they
// mean the same levels.
constexpr TextRow kHelpVoxSensitivityLevels = {
    "[VOX Sensitivity]\n"
    "This feature determines the sensitivity level for VOX Phone and VOX Intercom. The sensitivity "
    "level can be set to High, Medium or Low.\n"
    "Default setting: Medium",
    "[Sensibilité VOX]\n"
    "Cette fonction détermine le niveau de sensibilité du téléphone VOX et de l'intercom VOX. Le "
    "niveau de sensibilité peut être réglé sur Élevé, Moyen ou Faible.\n"
    "Réglage par défaut\u00A0: Moyen",
    "[VOX-Empfindlichkeit]\n"
    "Diese Funktion bestimmt die Empfindlichkeitsstufe für VOX-Telefon und VOX-Intercom. Die "
    "Empfindlichkeit kann auf Hoch, Mittel oder Niedrig eingestellt werden.\n"
    "Standardeinstellung: Mittel",
    "[Sensibilità VOX]\n"
    "Questa funzione determina il livello di sensibilità del Telefono VOX e dell'Intercom VOX. Il livello "
    "di sensibilità può essere impostato su Alto, Medio o Basso.\n"
    "Impostazione predefinita: Medio",
    "[VOX感度]\n"
    "この機能は、VOX電話とVOXインターコムの感度レベルを決めます。感度レベルは高、中、低から設定できます。\n"
    "初期設定：中",
    "[VOX 감도]\n"
    "이 기능은 VOX 전화와 VOX 인터콤의 감도 레벨을 결정합니다. 감도 레벨은 높음, 중간, 낮음으로 설정할 수 있습니다.\n"
    "기본 설정: 중간",
    "[Sensibilidad VOX]\n"
    "Esta función determina el nivel de sensibilidad del teléfono VOX y del intercomunicador VOX. El "
    "nivel de sensibilidad puede ajustarse en Alto, Medio o Bajo.\n"
    "Ajuste predeterminado: Medio",
    "[VOX-gevoeligheid]\n"
    "Deze functie bepaalt het gevoeligheidsniveau voor VOX-telefoon en VOX-intercom. Het "
    "gevoeligheidsniveau kan worden ingesteld op Hoog, Middel of Laag.\n"
    "Standaardinstelling: Middel",
    "[Чувствительность VOX]\n"
    "Эта функция определяет уровень чувствительности для функций «VOX для телефона» и «VOX для "
    "интеркома». Можно выбрать уровень «Высокая», «Средняя» или «Низкая».\n"
    "По умолчанию: Средняя",
    "[VOX 灵敏度]\n"
    "此功能决定 VOX 电话和 VOX 对讲的灵敏度级别。灵敏度级别可设置为高、中或低。\n"
    "默认设置：中",
    "[VOX-herkkyys]\n"
    "Tämä toiminto määrää VOX-puhelimen ja VOX-intercomin herkkyystason. Herkkyystasoksi voi valita "
    "Korkea, Keski tai Matala.\n"
    "Oletusasetus: Keski",
    "[Citlivost VOX]\n"
    "Tato funkce určuje úroveň citlivosti funkcí „VOX pro telefon“ a „VOX pro interkom“. Úroveň citlivosti "
    "lze nastavit na Vysoká, Střední nebo Nízká.\n"
    "Výchozí nastavení: Střední",
    "[Czułość VOX]\n"
    "Ta funkcja określa poziom czułości dla funkcji „Telefon VOX” i „Interkom VOX”. Poziom czułości "
    "można ustawić na Wysoka, Średnia lub Niska.\n"
    "Ustawienie domyślne: Średnia",
};

// The body says "this function", so the name appears in the heading alone, yet other rows depend
// on it: the Russian, Czech and Polish texts on VOX sensitivity quote exactly this heading. The
// sentence on saying a word loudly enough comes back in kHelpVoxIntercom, where it starts an
// intercom connection instead of answering a call. That row takes its name through slots in seven
// languages; this one has it written out in all thirteen and needs no arguments from
// HelpLabelArguments.
constexpr TextRow kHelpVoxPhone = {
    "[VOX Phone]\n"
    "If enabled, this function allows to answer incoming calls by uttering any word sufficiently "
    "loudly.",
    "[Téléphone VOX]\n"
    "Si cette fonction est activée, vous pouvez répondre aux appels entrants en prononçant un mot "
    "quelconque suffisamment fort.",
    "[VOX-Telefon]\n"
    "Wenn diese Funktion aktiviert ist, können Sie eingehende Anrufe annehmen, indem Sie ein "
    "beliebiges Wort laut genug sprechen.",
    "[Telefono VOX]\n"
    "Se attivata, questa funzione consente di rispondere alle chiamate in arrivo pronunciando una "
    "parola qualsiasi a voce sufficientemente alta.",
    "[VOX電話]\n"
    "有効にすると、何か言葉を十分な大きさで発声するだけで着信に応答できます。",
    "[VOX 전화]\n"
    "활성화하면 아무 단어나 충분히 크게 말하여 수신 전화를 받을 수 있습니다.",
    "[Teléfono VOX]\n"
    "Si está activada, esta función le permite contestar las llamadas entrantes diciendo cualquier "
    "palabra en voz suficientemente alta.",
    "[VOX-telefoon]\n"
    "Als deze functie is ingeschakeld, kunt u inkomende oproepen beantwoorden door een willekeurig "
    "woord luid genoeg uit te spreken.",
    "[VOX для телефона]\n"
    "Если эта функция включена, можно ответить на входящий вызов, достаточно громко произнеся любое "
    "слово.",
    "[VOX 电话]\n"
    "启用后，只需足够大声地说出任意词语即可接听来电。",
    "[VOX-puhelin]\n"
    "Kun tämä toiminto on käytössä, voit vastata saapuviin puheluihin sanomalla minkä tahansa sanan "
    "riittävän kovaa.",
    "[VOX pro telefon]\n"
    "Je-li tato funkce zapnutá, můžete přijímat příchozí hovory vyslovením libovolného slova "
    "dostatečně nahlas.",
    "[Telefon VOX]\n"
    "Gdy ta funkcja jest włączona, możesz odbierać połączenia przychodzące, wypowiadając dowolne "
    "słowo wystarczająco głośno.",
};

// Japanese, Korean, Russian, Chinese, Finnish, Czech and Polish take the name from the label
// table (one "%s").
constexpr TextRow kHelpHdIntercom = {
    "[HD Intercom]\n"
    "If enabled, this function turns the audio quality of the coupled  intercom from standard to HD "
    "(High Definition)",
    "[Intercom HD]\n"
    "Si cette fonction est activée, elle fait passer la qualité audio de l'intercom couplé de "
    "standard à HD (haute définition).",
    "[HD-Intercom]\n"
    "Wenn diese Funktion aktiviert ist, wird die Audioqualität des gekoppelten Intercoms von "
    "Standard auf HD (High Definition) umgestellt.",
    "[Intercom HD]\n"
    "Se attivata, questa funzione porta la qualità audio dell'intercom associato da standard a HD "
    "(alta definizione).",
    "[%s]\n"
    "有効にすると、ペアリングしたインターコムの音質が標準からHD (高精細) に切り替わります。",
    "[%s]\n"
    "활성화하면 연결된 인터콤의 음질이 표준에서 HD(고화질)로 바뀝니다.",
    "[Intercomunicador HD]\n"
    "Si está activada, esta función cambia la calidad de audio del intercomunicador emparejado de "
    "estándar a HD (alta definición).",
    "[HD-intercom]\n"
    "Als deze functie is ingeschakeld, wordt de audiokwaliteit van de gekoppelde intercom van "
    "standaard naar HD (High Definition) gezet.",
    "[%s]\n"
    "Если эта функция включена, качество звука сопряжённого интеркома меняется со стандартного на HD "
    "(высокая чёткость).",
    "[%s]\n"
    "启用后，此功能可将已配对对讲的音质从标准提升为 HD (高清)。",
    "[%s]\n"
    "Kun tämä toiminto on käytössä, pariliitetyn intercomin äänenlaatu vaihtuu vakiotasolta "
    "HD-tasolle (High Definition).",
    "[%s]\n"
    "Je-li tato funkce zapnutá, přepne kvalitu zvuku spárovaného interkomu ze standardní na HD "
    "(vysoké rozlišení).",
    "[%s]\n"
    "Gdy ta funkcja jest włączona, jakość dźwięku sparowanego interkomu zmienia się ze standardowej "
    "na HD (wysoka rozdzielczość).",
};

// "%s": the setting's name, twice.
constexpr TextRow kHelpEightWayIntercom = {
    "[Eight-way Intercom]\n"
    "If %s is disabled, the default settings are optimized for four-way intercom transmission. When "
    "%s is enabled, the intercom settings are enhanced.",
    "[Intercom à huit voies]\n"
    "Si l'option «\u00A0%s\u00A0» est désactivée, les réglages par défaut sont optimisés pour une "
    "transmission par intercom à quatre voies. Lorsque l'option «\u00A0%s\u00A0» est activée, les "
    "réglages de l'intercom sont améliorés.",
    "[8-Wege-Intercom]\n"
    "Wenn „%s“ deaktiviert ist, sind die Standardeinstellungen für eine 4-Wege-Intercom-Übertragung "
    "optimiert. Wenn „%s“ aktiviert ist, werden die Intercom-Einstellungen erweitert.",
    "[Intercom a otto vie]\n"
    "Se la funzione “%s” è disattivata, le impostazioni predefinite sono ottimizzate per la "
    "trasmissione intercom a quattro vie. Quando la funzione “%s” è attivata, le impostazioni "
    "dell'intercom vengono potenziate.",
    "[8人インターコム]\n"
    "%sが無効な場合、初期設定は4人でのインターコム通信に最適化されています。%sを有効にすると、インターコムの設定が強化されます。",
    "[8인 인터콤]\n"
    "%s이(가) 비활성화되어 있으면 기본 설정은 4인 인터콤 전송에 최적화되어 있습니다. %s을(를) 활성화하면 인터콤 설정이 향상됩니다.",
    "[Intercomunicador de ocho vías]\n"
    "Si la función «%s» está desactivada, los ajustes predeterminados están optimizados para la "
    "transmisión por intercomunicador de cuatro vías. Cuando la función «%s» está activada, los "
    "ajustes del intercomunicador se mejoran.",
    "[Intercom voor 8 personen]\n"
    "Als ‘%s’ is uitgeschakeld, zijn de standaardinstellingen geoptimaliseerd voor "
    "intercomverbindingen met vier personen. Wanneer ‘%s’ is ingeschakeld, worden de "
    "intercominstellingen uitgebreid.",
    "[Интерком на 8 участников]\n"
    "Если функция «%s» отключена, настройки по умолчанию оптимизированы для интеркома на четырёх "
    "участников. Если функция «%s» включена, настройки интеркома расширяются.",
    "[八方对讲]\n"
    "如果禁用 %s，默认设置针对四方对讲传输进行了优化。启用 %s 后，对讲设置将得到增强。",
    "[8 hengen intercom]\n"
    "Kun toiminto ”%s” ei ole käytössä, oletusasetukset on optimoitu neljän hengen "
    "intercom-yhteydelle. Kun toiminto ”%s” on käytössä, intercom-asetuksia on tehostettu.",
    "[Interkom pro 8 osob]\n"
    "Je-li funkce „%s“ vypnutá, výchozí nastavení je optimalizováno pro přenos interkomu pro čtyři "
    "osoby. Když je funkce „%s“ zapnutá, nastavení interkomu se rozšíří.",
    "[Interkom 8-osobowy]\n"
    "Gdy funkcja „%s” jest wyłączona, ustawienia domyślne są zoptymalizowane pod kątem transmisji "
    "interkomu dla czterech osób. Gdy funkcja „%s” jest włączona, ustawienia interkomu są "
    "rozszerzone.",
};

// Unlike most switches here, this one is explained by its disabled state: the system then still
// speaks, but limits itself to the necessary messages. A translation must not promise silence.
// Other helps build on these prompts: the two prompt-only language texts choose their language,
// and the FM station guide uses them to announce frequencies. The plural in the German, French and
// other headings stands for the prompts as a whole, not for several settings.
constexpr TextRow kHelpVoicePrompt = {
    "[Voice Prompt]\n"
    "If disabled, the audio messages of the system are reduced to essential and necessary messages.",
    "[Annonces vocales]\n"
    "Si cette fonction est désactivée, les messages audio du système sont limités aux messages "
    "essentiels et nécessaires.",
    "[Sprachansagen]\n"
    "Wenn diese Funktion deaktiviert ist, gibt das System nur noch die wesentlichen Audiomeldungen "
    "aus.",
    "[Messaggi vocali]\n"
    "Se questa funzione è disattivata, i messaggi audio del sistema vengono ridotti a quelli "
    "essenziali e necessari.",
    "[音声プロンプト]\n"
    "無効にすると、音声メッセージが必要最小限になります。",
    "[음성 안내]\n"
    "비활성화하면 시스템의 음성 메시지가 꼭 필요한 메시지로만 줄어듭니다.",
    "[Avisos de voz]\n"
    "Si está desactivada, los mensajes de audio del sistema se reducen a los esenciales y necesarios.",
    "[Gesproken meldingen]\n"
    "Als deze functie is uitgeschakeld, geeft het systeem alleen de noodzakelijke gesproken "
    "meldingen.",
    "[Голосовые подсказки]\n"
    "Если эта функция отключена, звуковые сообщения системы ограничиваются самыми важными и "
    "необходимыми.",
    "[语音提示]\n"
    "禁用后，系统的语音消息将减少到必要且不可缺少的消息。",
    "[Äänikehotteet]\n"
    "Kun tämä toiminto ei ole käytössä, järjestelmän ääniviestit rajoitetaan olennaisiin ja "
    "välttämättömiin viesteihin.",
    "[Hlasové výzvy]\n"
    "Je-li tato funkce vypnutá, zvukové zprávy systému se omezí na základní a nezbytné zprávy.",
    "[Komunikaty głosowe]\n"
    "Gdy ta funkcja jest wyłączona, komunikaty dźwiękowe systemu są ograniczone do najważniejszych i "
    "niezbędnych.",
};

// Japanese, Korean, Russian, Chinese, Finnish, Czech and Polish take the name from the label
// table (two "%s").
constexpr TextRow kHelpVoxIntercom = {
    "[VOX Intercom]\n"
    "If enabled, and with systems already paired up, this function allows the intercom connection by "
    "uttering any word sufficiently loudly. ",
    "[Intercom VOX]\n"
    "Si cette fonction est activée et que les systèmes sont déjà appairés, vous pouvez établir la "
    "connexion par intercom en prononçant un mot quelconque suffisamment fort.",
    "[VOX-Intercom]\n"
    "Wenn diese Funktion aktiviert ist und die Systeme bereits gekoppelt sind, können Sie die "
    "Intercom-Verbindung herstellen, indem Sie ein beliebiges Wort laut genug sprechen.",
    "[Intercom VOX]\n"
    "Se attivata e con i sistemi già associati, questa funzione consente di avviare la connessione "
    "intercom pronunciando una parola qualsiasi a voce sufficientemente alta.",
    "[%s]\n"
    "%sを有効にすると、ペアリング済みのシステム同士で、何か言葉を十分な大きさで発声するだけでインターコム接続を開始できます。",
    "[%s]\n"
    "%s을(를) 활성화하면 이미 페어링된 시스템끼리 아무 단어나 충분히 크게 말하여 인터콤 연결을 할 수 있습니다.",
    "[Intercomunicador VOX]\n"
    "Si está activada y los sistemas ya están emparejados, esta función permite establecer la "
    "conexión del intercomunicador diciendo cualquier palabra en voz suficientemente alta.",
    "[VOX-intercom]\n"
    "Als deze functie is ingeschakeld en de systemen al zijn gekoppeld, kunt u de intercomverbinding "
    "tot stand brengen door een willekeurig woord luid genoeg uit te spreken.",
    "[%s]\n"
    "Если функция «%s» включена и системы уже сопряжены, интерком-соединение устанавливается, когда "
    "вы достаточно громко произносите любое слово.",
    "[%s]\n"
    "启用 %s 且系统已配对时，只需足够大声地说出任意词语即可建立对讲连接。",
    "[%s]\n"
    "Kun toiminto ”%s” on käytössä ja järjestelmät on jo pariliitetty, intercom-yhteyden voi avata "
    "sanomalla minkä tahansa sanan riittävän kovaa.",
    "[%s]\n"
    "Je-li funkce „%s“ zapnutá a systémy jsou již spárované, lze interkomové spojení navázat "
    "vyslovením libovolného slova dostatečně nahlas.",
    "[%s]\n"
    "Gdy funkcja „%s” jest włączona, a systemy są już sparowane, połączenie interkomowe można "
    "nawiązać, wypowiadając dowolne słowo wystarczająco głośno.",
};

// Explains the two options by what one press gives: a single picture, or 10 pictures within one
// second. The figures are the same in all thirteen columns and describe the device, so they change
// only together with it. In most European columns the option names are written with a capital and
// stand twice in the body, once in the choice and once in the explanation; both must match the
// words of the option list. The heading is not repeated in quotation marks, so a new label for the
// setting itself is a matter of the first line and the opening sentence.
constexpr TextRow kHelpPhotoMode = {
    "[Photo Mode]\n"
    "You can select the photo mode to be either single shot or burst shot. Single shot takes a "
    "single photo while burst shot takes 10 photos in one second.",
    "[Mode photo]\n"
    "Vous pouvez choisir le mode photo Photo unique ou Rafale. Photo unique prend une seule photo, "
    "tandis que Rafale prend 10 photos en une seconde.",
    "[Fotomodus]\n"
    "Sie können als Fotomodus Einzelaufnahme oder Serienaufnahme wählen. Die Einzelaufnahme macht "
    "ein einzelnes Foto, die Serienaufnahme 10 Fotos in einer Sekunde.",
    "[Modalità foto]\n"
    "È possibile impostare la modalità foto su Scatto singolo o Scatto a raffica. Scatto singolo "
    "scatta una sola foto, mentre Scatto a raffica scatta 10 foto in un secondo.",
    "[写真モード]\n"
    "写真モードは1枚撮影と連続撮影から選択できます。1枚撮影では写真を1枚撮影し、連続撮影では1秒間に10枚の写真を撮影します。",
    "[사진 모드]\n"
    "사진 모드를 단일 촬영 또는 연속 촬영으로 선택할 수 있습니다. 단일 촬영은 사진을 한 장 찍고, 연속 촬영은 1초에 10장을 찍습니다.",
    "[Modo foto]\n"
    "Puede elegir el modo foto Disparo único o Ráfaga. Disparo único toma una sola foto, mientras "
    "que Ráfaga toma 10 fotos en un segundo.",
    "[Fotomodus]\n"
    "U kunt de fotomodus instellen op Enkele foto of Serieopname. Enkele foto maakt één foto, "
    "Serieopname maakt 10 foto's in één seconde.",
    "[Режим фото]\n"
    "Можно выбрать режим фото «Одиночный снимок» или «Серийная съёмка». При одиночном снимке "
    "делается одна фотография, а при серийной съёмке — 10 фотографий за одну секунду.",
    "[拍照模式]\n"
    "您可以将拍照模式设为单张拍摄或连拍。单张拍摄拍摄一张照片，连拍则在一秒钟内拍摄 10 张照片。",
    "[Valokuvatila]\n"
    "Voit valita valokuvatilaksi Yksittäiskuva tai Sarjakuvaus. Yksittäiskuva ottaa yhden kuvan, "
    "Sarjakuvaus ottaa 10 kuvaa sekunnissa.",
    "[Režim fotografií]\n"
    "Jako režim fotografií můžete zvolit Jeden snímek nebo Sériové snímání. Jeden snímek pořídí "
    "jednu fotografii, Sériové snímání pořídí 10 fotografií za sekundu.",
    "[Tryb zdjęć]\n"
    "Możesz wybrać tryb zdjęć Pojedyncze zdjęcie lub Zdjęcia seryjne. Pojedyncze zdjęcie to jedno "
    "zdjęcie, a Zdjęcia seryjne to 10 zdjęć w ciągu sekundy.",
};

// Below firmware 2.0; Polish shows it on every firmware.
constexpr TextRow kHelpVideoMode = {
    "[Video Mode]\n"
    "You can select the video mode to be either video mode or timelapse mode. Video mode records a "
    "standard video while timelapse mode records series of photos at timed intervals and makes it "
    "into a video.",
    "[Mode vidéo]\n"
    "Vous pouvez choisir entre le mode vidéo et le mode time-lapse. Le mode vidéo enregistre une "
    "vidéo standard, tandis que le mode time-lapse prend une série de photos à intervalles réguliers "
    "et en fait une vidéo.",
    "[Videomodus]\n"
    "Sie können zwischen Videomodus und Zeitraffermodus wählen. Der Videomodus nimmt ein normales "
    "Video auf, der Zeitraffermodus nimmt in festen Abständen eine Fotoserie auf und macht daraus "
    "ein Video.",
    "[Modalità video]\n"
    "È possibile scegliere tra modalità video e modalità time-lapse. La modalità video registra un "
    "video standard, mentre la modalità time-lapse scatta una serie di foto a intervalli regolari e "
    "le trasforma in un video.",
    "[ビデオモード]\n"
    "ビデオモードは、ビデオモードとタイムラプスモードから選択できます。ビデオモードでは通常のビデオを録画し、タイムラプスモードでは一定間隔で連続写真を撮影してビデオにします。",
    "[동영상 모드]\n"
    "동영상 모드를 일반 동영상 모드 또는 타임랩스 모드로 선택할 수 있습니다. 동영상 모드는 일반 동영상을 녹화하고, 타임랩스 모드는 일정한 간격으로 일련의 사진을 찍어 "
    "동영상으로 만듭니다.",
    "[Modo vídeo]\n"
    "Puede elegir entre el modo vídeo y el modo time-lapse. El modo vídeo graba un vídeo estándar, "
    "mientras que el modo time-lapse toma una serie de fotos a intervalos regulares y las convierte "
    "en un vídeo.",
    "[Videomodus]\n"
    "U kunt kiezen tussen videomodus en timelapsemodus. De videomodus neemt een gewone video op, de "
    "timelapsemodus maakt met vaste tussenpozen een reeks foto's en maakt daar een video van.",
    "[Режим видео]\n"
    "Можно выбрать режим видео или режим таймлапса. В режиме видео записывается обычное видео, а в "
    "режиме таймлапса через заданные интервалы делается серия снимков, из которой создаётся видео.",
    "[录像模式]\n"
    "您可以将录像模式设为普通录像模式或延时摄影模式。普通录像模式录制标准视频，延时摄影模式则按设定的间隔拍摄一系列照片并将其制作成视频。",
    "[Videotila]\n"
    "Voit valita videotilaksi tavallisen videotilan tai aikaviivetilan. Videotila tallentaa "
    "tavallista videota, aikaviivetila ottaa sarjan kuvia tietyin välein ja tekee niistä videon.",
    "[Režim videa]\n"
    "Můžete zvolit režim videa nebo režim časosběru. Režim videa nahrává běžné video, režim "
    "časosběru pořizuje v nastavených intervalech sérii fotografií a vytvoří z nich video.",
    kHelpVideoModePolish,
};

// From firmware 2.0 on.
constexpr TextRow kHelpVideoModeLoop = {
    "[Video Mode]\n"
    "You can select the video mode to be video mode, timelapse mode, or loop recording mode. Video "
    "mode records a normal video. Timelaspe mode records series of photos at timed intervals and "
    "makes it into a video. Loop recording mode constantly records videos at timed intervals, "
    "replacing old video files when memory is full.",
    "[Mode vidéo]\n"
    "Vous pouvez choisir entre le mode vidéo, le mode time-lapse et le mode enregistrement en "
    "boucle. Le mode vidéo enregistre une vidéo normale. Le mode time-lapse prend une série de "
    "photos à intervalles réguliers et en fait une vidéo. Le mode enregistrement en boucle "
    "enregistre des vidéos en continu par intervalles et remplace les anciens fichiers vidéo lorsque "
    "la mémoire est pleine.",
    "[Videomodus]\n"
    "Sie können zwischen Videomodus, Zeitraffermodus und Endlosaufnahmemodus wählen. Der Videomodus "
    "nimmt ein normales Video auf. Der Zeitraffermodus nimmt in festen Abständen eine Fotoserie auf "
    "und macht daraus ein Video. Der Endlosaufnahmemodus nimmt fortlaufend Videos in festen "
    "Abständen auf und ersetzt alte Videodateien, wenn der Speicher voll ist.",
    "[Modalità video]\n"
    "È possibile scegliere tra modalità video, modalità time-lapse e modalità registrazione in loop. "
    "La modalità video registra un video normale. La modalità time-lapse scatta una serie di foto a "
    "intervalli regolari e le trasforma in un video. La modalità registrazione in loop registra "
    "continuamente video a intervalli regolari, sostituendo i file video meno recenti quando la "
    "memoria è piena.",
    "[ビデオモード]\n"
    "ビデオモードは、ビデオモード、タイムラプスモード、ループ録画モードから選択できます。ビデオモードでは通常のビデオを録画します。タイムラプスモードでは一定間隔で連続写真を撮影してビデオにします。ループ録画モードでは一定間隔でビデオを録画し続け、メモリーがいっぱいになると古いビデオファイルを置き換えます。",
    "[동영상 모드]\n"
    "동영상 모드를 일반 동영상 모드, 타임랩스 모드 또는 루프 녹화 모드로 선택할 수 있습니다. 동영상 모드는 일반 동영상을 녹화합니다. 타임랩스 모드는 일정한 간격으로 "
    "일련의 사진을 찍어 동영상으로 만듭니다. 루프 녹화 모드는 일정한 간격으로 동영상을 계속 녹화하며, 메모리가 가득 차면 오래된 동영상 파일을 덮어씁니다.",
    "[Modo vídeo]\n"
    "Puede elegir entre el modo vídeo, el modo time-lapse y el modo de grabación en bucle. El modo "
    "vídeo graba un vídeo normal. El modo time-lapse toma una serie de fotos a intervalos regulares "
    "y las convierte en un vídeo. El modo de grabación en bucle graba vídeos continuamente por "
    "intervalos y sustituye los archivos de vídeo antiguos cuando la memoria está llena.",
    "[Videomodus]\n"
    "U kunt kiezen tussen videomodus, timelapsemodus en lusopnamemodus. De videomodus neemt een "
    "gewone video op. De timelapsemodus maakt met vaste tussenpozen een reeks foto's en maakt daar "
    "een video van. De lusopnamemodus neemt doorlopend video's in vaste intervallen op en vervangt "
    "oude videobestanden wanneer het geheugen vol is.",
    "[Режим видео]\n"
    "Можно выбрать режим видео, режим таймлапса или режим циклической записи. В режиме видео "
    "записывается обычное видео. В режиме таймлапса через заданные интервалы делается серия снимков, "
    "из которой создаётся видео. В режиме циклической записи видео непрерывно записывается "
    "фрагментами заданной длины, а при заполнении памяти старые видеофайлы заменяются новыми.",
    "[录像模式]\n"
    "您可以将录像模式设为普通录像模式、延时摄影模式或循环录像模式。普通录像模式录制普通视频。延时摄影模式按设定的间隔拍摄一系列照片并将其制作成视频。循环录像模式按设定的间隔持续录制视频，存储空间已满时会覆盖旧的视频文件。",
    "[Videotila]\n"
    "Voit valita videotilaksi tavallisen videotilan, aikaviivetilan tai silmukkatallennustilan. "
    "Videotila tallentaa tavallista videota. Aikaviivetila ottaa sarjan kuvia tietyin välein ja "
    "tekee niistä videon. Silmukkatallennustila tallentaa videota jatkuvasti tietyin välein ja "
    "korvaa vanhat videotiedostot, kun muisti on täynnä.",
    "[Režim videa]\n"
    "Můžete zvolit režim videa, režim časosběru nebo režim smyčkového nahrávání. Režim videa nahrává "
    "běžné video. Režim časosběru pořizuje v nastavených intervalech sérii fotografií a vytvoří z "
    "nich video. Režim smyčkového nahrávání nepřetržitě nahrává videa v nastavených intervalech a "
    "při zaplnění paměti nahrazuje staré videosoubory.",
    kHelpVideoModePolish,
};

// Names the three choices completely: 1080p with 30 frames per second, 720p with 60 and 720p with
// 30. More frames are offered at the smaller picture only, so the order goes neither purely by
// size nor by rate. French, Russian and Czech write the frame rate with their own abbreviation,
// the other ten columns with "fps". A resolution added to the option list would make this sentence
// incomplete in thirteen places, since it lists the values instead of speaking of them in general.
constexpr TextRow kHelpVideoResolution = {
    "[Video Resolution]\n"
    "You can select the video resolution to be 1080p/30fps, 720p/60fps, or 720p/30fps.",
    "[Résolution vidéo]\n"
    "Vous pouvez choisir la résolution vidéo 1080p/30 i/s, 720p/60 i/s ou 720p/30 i/s.",
    "[Videoauflösung]\n"
    "Sie können als Videoauflösung 1080p/30fps, 720p/60fps oder 720p/30fps wählen.",
    "[Risoluzione video]\n"
    "È possibile impostare la risoluzione video su 1080p/30fps, 720p/60fps o 720p/30fps.",
    "[ビデオ解像度]\n"
    "ビデオ解像度は1080p/30fps、720p/60fps、720p/30fpsから選択できます。",
    "[동영상 해상도]\n"
    "동영상 해상도를 1080p/30fps, 720p/60fps 또는 720p/30fps로 선택할 수 있습니다.",
    "[Resolución de vídeo]\n"
    "Puede elegir la resolución de vídeo 1080p/30fps, 720p/60fps o 720p/30fps.",
    "[Videoresolutie]\n"
    "U kunt de videoresolutie instellen op 1080p/30fps, 720p/60fps of 720p/30fps.",
    "[Разрешение видео]\n"
    "Можно выбрать разрешение видео 1080p/30 кадр/с, 720p/60 кадр/с или 720p/30 кадр/с.",
    "[视频分辨率]\n"
    "您可以将视频分辨率设为 1080p/30fps、720p/60fps 或 720p/30fps。",
    "[Videon tarkkuus]\n"
    "Voit valita videon tarkkuudeksi 1080p/30fps, 720p/60fps tai 720p/30fps.",
    "[Rozlišení videa]\n"
    "Rozlišení videa můžete nastavit na 1080p/30 snímků/s, 720p/60 snímků/s nebo 720p/30 snímků/s.",
    "[Rozdzielczość wideo]\n"
    "Możesz wybrać rozdzielczość wideo 1080p/30fps, 720p/60fps lub 720p/30fps.",
};

// Two values, 1 second and 10 seconds. This is the spacing of the pictures that the time-lapse
// mode in kHelpVideoMode and kHelpVideoModeLoop puts together into a film; those texts speak of
// timed intervals and leave the figures to this row. In several languages the two values take
// different forms of the word for second, as in Russian and Polish, so another figure cannot
// simply be put in place of the old one without looking at the grammar.
constexpr TextRow kHelpTimelapseInterval = {
    "[Timelapse Interval]\n"
    "You can select the timelapse interval to be either 1 second or 10 seconds.",
    "[Intervalle time-lapse]\n"
    "Vous pouvez choisir un intervalle time-lapse de 1 seconde ou de 10 secondes.",
    "[Zeitrafferintervall]\n"
    "Sie können als Zeitrafferintervall 1 Sekunde oder 10 Sekunden wählen.",
    "[Intervallo time-lapse]\n"
    "È possibile impostare l'intervallo time-lapse su 1 secondo o 10 secondi.",
    "[タイムラプスの間隔]\n"
    "タイムラプスの間隔は1秒または10秒から選択できます。",
    "[타임랩스 간격]\n"
    "타임랩스 간격을 1초 또는 10초로 선택할 수 있습니다.",
    "[Intervalo de time-lapse]\n"
    "Puede elegir un intervalo de time-lapse de 1 segundo o de 10 segundos.",
    "[Timelapse-interval]\n"
    "U kunt het timelapse-interval instellen op 1 seconde of 10 seconden.",
    "[Интервал таймлапса]\n"
    "Можно выбрать интервал таймлапса 1 секунда или 10 секунд.",
    "[延时摄影间隔]\n"
    "您可以将延时摄影间隔设为 1 秒或 10 秒。",
    "[Aikaviiveen väli]\n"
    "Voit valita aikaviiveen väliksi 1 sekunnin tai 10 sekuntia.",
    "[Interval časosběru]\n"
    "Interval časosběru můžete nastavit na 1 sekundu nebo 10 sekund.",
    "[Interwał trybu poklatkowego]\n"
    "Możesz ustawić interwał trybu poklatkowego na 1 sekundę lub 10 sekund.",
};

// Offers 1, 3 or 5 minutes. kHelpLoopRecordingInterval below has the same three values in
// sentences built the same way, but it belongs to another setting; a change to one list says
// nothing about the other. The minutes are abbreviated, which spares most languages the plural
// forms; the abbreviation is that of the language, with a full stop in German and a character of
// their own in Japanese, Korean and Chinese. The text does not explain what the marks are good
// for, it names the choices only.
constexpr TextRow kHelpVideoTaggingInterval = {
    "[Video Tagging Interval]\n"
    "You can select the video tagging interval to be 1 min, 3 mins, or 5 mins.",
    "[Intervalle de marquage vidéo]\n"
    "Vous pouvez choisir un intervalle de marquage vidéo de 1 min, 3 min ou 5 min.",
    "[Intervall der Videomarkierung]\n"
    "Sie können als Intervall der Videomarkierung 1 Min., 3 Min. oder 5 Min. wählen.",
    "[Intervallo contrassegno video]\n"
    "È possibile impostare l'intervallo di contrassegno video su 1 min, 3 min o 5 min.",
    "[ビデオのタグ付け間隔]\n"
    "ビデオのタグ付け間隔は1分、3分、5分から選択できます。",
    "[동영상 태그 간격]\n"
    "동영상 태그 간격을 1분, 3분 또는 5분으로 선택할 수 있습니다.",
    "[Intervalo de marcado de vídeo]\n"
    "Puede elegir un intervalo de marcado de vídeo de 1 min, 3 min o 5 min.",
    "[Interval videomarkering]\n"
    "U kunt het interval voor videomarkering instellen op 1 min, 3 min of 5 min.",
    "[Интервал меток видео]\n"
    "Можно выбрать интервал меток видео 1 мин, 3 мин или 5 мин.",
    "[视频标记间隔]\n"
    "您可以将视频标记间隔设为 1 分钟、3 分钟或 5 分钟。",
    "[Videon merkintäväli]\n"
    "Voit valita videon merkintäväliksi 1 min, 3 min tai 5 min.",
    "[Interval značek videa]\n"
    "Interval značek videa můžete nastavit na 1 min, 3 min nebo 5 min.",
    "[Interwał znaczników wideo]\n"
    "Możesz ustawić interwał znaczników wideo na 1 min, 3 min lub 5 min.",
};

// Belongs to the loop recording mode, which kHelpVideoModeLoop explains and kHelpVideoMode does
// not mention: SettingHelpText gives the former from firmware 2.0 on. The interval of 1, 3 or 5
// minutes is the length after which that mode begins its next video. When the memory is full, old
// files make way for new ones, but that is told in the mode's help and not here, so users who open
// this help alone learn the values and not the consequence.
constexpr TextRow kHelpLoopRecordingInterval = {
    "[Loop Recording Interval]\n"
    "You can select the loop recording interval to be 1 min, 3 mins, or 5 mins.",
    "[Intervalle d'enregistrement en boucle]\n"
    "Vous pouvez choisir un intervalle d'enregistrement en boucle de 1 min, 3 min ou 5 min.",
    "[Intervall der Endlosaufnahme]\n"
    "Sie können als Intervall der Endlosaufnahme 1 Min., 3 Min. oder 5 Min. wählen.",
    "[Intervallo registrazione in loop]\n"
    "È possibile impostare l'intervallo di registrazione in loop su 1 min, 3 min o 5 min.",
    "[ループ録画の間隔]\n"
    "ループ録画の間隔は1分、3分、5分から選択できます。",
    "[루프 녹화 간격]\n"
    "루프 녹화 간격을 1분, 3분 또는 5분으로 선택할 수 있습니다.",
    "[Intervalo de grabación en bucle]\n"
    "Puede elegir un intervalo de grabación en bucle de 1 min, 3 min o 5 min.",
    "[Interval lusopname]\n"
    "U kunt het interval voor lusopname instellen op 1 min, 3 min of 5 min.",
    "[Интервал циклической записи]\n"
    "Можно выбрать интервал циклической записи 1 мин, 3 мин или 5 мин.",
    "[循环录像间隔]\n"
    "您可以将循环录像间隔设为 1 分钟、3 分钟或 5 分钟。",
    "[Silmukkatallennuksen väli]\n"
    "Voit valita silmukkatallennuksen väliksi 1 min, 3 min tai 5 min.",
    "[Interval smyčkového nahrávání]\n"
    "Interval smyčkového nahrávání můžete nastavit na 1 min, 3 min nebo 5 min.",
    "[Interwał nagrywania w pętli]\n"
    "Możesz ustawić interwał nagrywania w pętli na 1 min, 3 min lub 5 min.",
};

// Low, medium and high for the microphone in recorded videos. The words stand in lower case inside
// a sentence and are inflected where the language asks for it, so they need not look exactly like
// the entries of an option list. This is another setting than the radio transmit gain, whose three
// buttons stand for 12, 15 and 17 in kTransmitGains; no figures are given here, and none should be
// taken over from there. No default is named either.
constexpr TextRow kHelpVideoMicrophoneGain = {
    "[Video Microphone Gain]\n"
    "You can select the microphone gain on your video to be low, medium, or high.",
    "[Gain du microphone vidéo]\n"
    "Vous pouvez régler le gain du microphone de vos vidéos sur faible, moyen ou élevé.",
    "[Verstärkung des Videomikrofons]\n"
    "Sie können die Mikrofonverstärkung für Ihre Videos auf niedrig, mittel oder hoch einstellen.",
    "[Guadagno microfono video]\n"
    "È possibile impostare il guadagno del microfono dei video su basso, medio o alto.",
    "[ビデオのマイクゲイン]\n"
    "ビデオのマイクゲインは低、中、高から選択できます。",
    "[동영상 마이크 게인]\n"
    "동영상의 마이크 게인을 낮음, 중간 또는 높음으로 선택할 수 있습니다.",
    "[Ganancia del micrófono de vídeo]\n"
    "Puede ajustar la ganancia del micrófono de sus vídeos en bajo, medio o alto.",
    "[Microfoonversterking video]\n"
    "U kunt de microfoonversterking van uw video's instellen op laag, middel of hoog.",
    "[Усиление микрофона при видео]\n"
    "Можно выбрать низкое, среднее или высокое усиление микрофона при записи видео.",
    "[视频麦克风增益]\n"
    "您可以将视频的麦克风增益设为低、中或高。",
    "[Videon mikrofonivahvistus]\n"
    "Voit valita videoiden mikrofonivahvistukseksi matalan, keskitason tai korkean.",
    "[Zisk mikrofonu pro video]\n"
    "Zisk mikrofonu pro video můžete nastavit na nízký, střední nebo vysoký.",
    "[Wzmocnienie mikrofonu wideo]\n"
    "Możesz ustawić wzmocnienie mikrofonu podczas nagrywania wideo na niskie, średnie lub wysokie.",
};

// Besides the switch itself, the text tells how the camera gets its date: it is taken from the
// phone when the camera is turned on. The camera's product name is the same in all columns and is
// no slot. German, Spanish and Dutch break the name across two source literals, so a search for
// the full name in the source misses those three. The words for recording and hiding stand for the
// two options; hiding leaves the date out of the picture, while the synchronising does not depend
// on the choice in the text.
constexpr TextRow kHelpDateCaption = {
    "[Date Caption]\n"
    "You can record or hide date caption during video recording. Turn on the Varnok Camera and the "
    "date will be synced with your phone automatically.",
    "[Incrustation de la date]\n"
    "Vous pouvez enregistrer ou masquer l'incrustation de la date pendant l'enregistrement vidéo. "
    "Allumez la Varnok Camera et la date sera automatiquement synchronisée avec votre téléphone.",
    "[Datumseinblendung]\n"
    "Sie können das Datum bei der Videoaufnahme einblenden oder ausblenden. Schalten Sie die Varnok "
    "Camera ein, dann wird das Datum automatisch mit Ihrem Telefon synchronisiert.",
    "[Sovrimpressione data]\n"
    "È possibile registrare o nascondere la data in sovrimpressione durante la registrazione video. "
    "Accendere la Varnok Camera e la data verrà sincronizzata automaticamente con il telefono.",
    "[日付表示]\n"
    "ビデオの録画中に日付を記録するか非表示にするかを選択できます。Varnok Cameraの電源を入れると、日付が電話と自動的に同期されます。",
    "[날짜 표시]\n"
    "동영상 녹화 중 날짜 표시를 기록하거나 숨길 수 있습니다. Varnok Camera를 켜면 날짜가 전화기와 자동으로 동기화됩니다.",
    "[Sobreimpresión de fecha]\n"
    "Puede grabar u ocultar la fecha sobreimpresa durante la grabación de vídeo. Encienda la Varnok "
    "Camera y la fecha se sincronizará automáticamente con su teléfono.",
    "[Datumstempel]\n"
    "U kunt tijdens het opnemen van video een datumstempel opnemen of verbergen. Schakel de Varnok "
    "Camera in, dan wordt de datum automatisch met uw telefoon gesynchroniseerd.",
    "[Отметка даты]\n"
    "Во время записи видео отметку даты можно записывать или скрывать. Включите Varnok Camera, и "
    "дата автоматически синхронизируется с вашим телефоном.",
    "[日期水印]\n"
    "您可以在录像时记录或隐藏日期水印。打开 Varnok Camera，日期将自动与您的手机同步。",
    "[Päivämääräleima]\n"
    "Voit tallentaa päivämääräleiman videoon tai piilottaa sen videotallennuksen aikana. Käynnistä "
    "Varnok Camera, niin päivämäärä synkronoidaan puhelimesi kanssa automaattisesti.",
    "[Datumové razítko]\n"
    "Během nahrávání videa můžete datumové razítko nahrávat nebo skrýt. Zapněte Varnok Camera a "
    "datum se automaticky synchronizuje s vaším telefonem.",
    "[Znacznik daty]\n"
    "Podczas nagrywania wideo możesz nagrywać lub ukrywać znacznik daty. Włącz Varnok Camera, a data "
    "zostanie automatycznie zsynchronizowana z telefonem.",
};

// "%s": the setting's name, twice.
constexpr TextRow kHelpSpeakerSoundRecording = {
    "[Speaker Sound Recording]\n"
    "You can choose to turn on %s and record everything you hear through your speakers as well as "
    "your voice during video recording. Turn off %s if you want to record your voice only.",
    "[Enregistrement du son des haut-parleurs]\n"
    "Vous pouvez activer l'option «\u00A0%s\u00A0» pour enregistrer tout ce que vous entendez dans "
    "vos haut-parleurs ainsi que votre voix pendant l'enregistrement vidéo. Désactivez l'option "
    "«\u00A0%s\u00A0» si vous souhaitez enregistrer uniquement votre voix.",
    "[Aufnahme des Lautsprechertons]\n"
    "Sie können „%s“ einschalten, um während der Videoaufnahme alles aufzunehmen, was Sie über Ihre "
    "Lautsprecher hören, und dazu Ihre Stimme. Schalten Sie „%s“ aus, wenn Sie nur Ihre Stimme "
    "aufnehmen möchten.",
    "[Registrazione audio altoparlanti]\n"
    "È possibile attivare la funzione “%s” per registrare, durante la registrazione video, tutto ciò "
    "che si sente dagli altoparlanti oltre alla propria voce. Disattivare la funzione “%s” per "
    "registrare solo la propria voce.",
    "[スピーカー音の録音]\n"
    "%sをオンにすると、ビデオの録画中に自分の声に加えてスピーカーから聞こえるすべての音を録音できます。自分の声だけを録音したい場合は%sをオフにしてください。",
    "[스피커 소리 녹음]\n"
    "%s을(를) 켜면 동영상 녹화 중 자신의 목소리와 함께 스피커로 들리는 모든 소리를 녹음할 수 있습니다. 자신의 목소리만 녹음하려면 %s을(를) 끄십시오.",
    "[Grabación del sonido de los altavoces]\n"
    "Puede activar la función «%s» para grabar todo lo que oye por los altavoces además de su voz "
    "durante la grabación de vídeo. Desactive la función «%s» si solo quiere grabar su voz.",
    "[Luidsprekergeluid opnemen]\n"
    "U kunt ‘%s’ inschakelen om tijdens het opnemen van video alles wat u via de luidsprekers hoort "
    "samen met uw stem op te nemen. Schakel ‘%s’ uit als u alleen uw stem wilt opnemen.",
    "[Запись звука динамиков]\n"
    "Можно включить функцию «%s», чтобы во время записи видео записывалось всё, что вы слышите в "
    "динамиках, вместе с вашим голосом. Отключите функцию «%s», если хотите записывать только свой "
    "голос.",
    "[扬声器声音录制]\n"
    "您可以开启 %s，在录像时录下您从扬声器中听到的所有声音以及您的声音。如果只想录制您的声音，请关闭 %s。",
    "[Kaiutinäänen tallennus]\n"
    "Voit ottaa toiminnon ”%s” käyttöön, jolloin videotallennuksen aikana tallentuu äänesi lisäksi "
    "kaikki, mitä kuulet kaiuttimista. Poista toiminto ”%s” käytöstä, jos haluat tallentaa vain oman "
    "äänesi.",
    "[Nahrávání zvuku reproduktoru]\n"
    "Můžete zapnout funkci „%s“ a během nahrávání videa nahrávat vše, co slyšíte z reproduktorů, "
    "spolu se svým hlasem. Pokud chcete nahrávat jen svůj hlas, funkci „%s“ vypněte.",
    "[Nagrywanie dźwięku z głośnika]\n"
    "Możesz włączyć funkcję „%s”, aby podczas nagrywania wideo rejestrować wszystko, co słyszysz w "
    "głośnikach, razem ze swoim głosem. Wyłącz funkcję „%s”, jeśli chcesz nagrywać tylko swój głos.",
};

// "%s": the setting's name, twice.
constexpr TextRow kHelpAutoCameraSleep = {
    "[Auto Camera Sleep]\n"
    "You can choose to turn on %s and set the camera to automatically power off after five minutes "
    "of inactivity. Turn off %s if you do not want your camera to turn off automatically.",
    "[Mise en veille auto de la caméra]\n"
    "Vous pouvez activer l'option «\u00A0%s\u00A0» pour que la caméra s'éteigne automatiquement "
    "après cinq minutes d'inactivité. Désactivez l'option «\u00A0%s\u00A0» si vous ne souhaitez pas "
    "que la caméra s'éteigne automatiquement.",
    "[Automatischer Kamera-Ruhemodus]\n"
    "Sie können „%s“ einschalten, damit sich die Kamera nach fünf Minuten ohne Aktivität automatisch "
    "ausschaltet. Schalten Sie „%s“ aus, wenn sich die Kamera nicht automatisch ausschalten soll.",
    "[Sospensione automatica videocamera]\n"
    "È possibile attivare la funzione “%s” per far spegnere automaticamente la videocamera dopo "
    "cinque minuti di inattività. Disattivare la funzione “%s” se non si desidera che la videocamera "
    "si spenga automaticamente.",
    "[カメラの自動スリープ]\n"
    "%sをオンにすると、5分間操作がないとカメラの電源が自動的に切れるように設定できます。カメラの電源が自動的に切れないようにするには、%sをオフにしてください。",
    "[카메라 자동 절전]\n"
    "%s을(를) 켜면 5분 동안 사용하지 않을 때 카메라가 자동으로 꺼지도록 설정할 수 있습니다. 카메라가 자동으로 꺼지지 않게 하려면 %s을(를) 끄십시오.",
    "[Reposo automático de la cámara]\n"
    "Puede activar la función «%s» para que la cámara se apague automáticamente tras cinco minutos "
    "de inactividad. Desactive la función «%s» si no quiere que la cámara se apague automáticamente.",
    "[Automatische slaapstand camera]\n"
    "U kunt ‘%s’ inschakelen zodat de camera na vijf minuten zonder activiteit automatisch wordt "
    "uitgeschakeld. Schakel ‘%s’ uit als u niet wilt dat de camera automatisch wordt uitgeschakeld.",
    "[Автоматический спящий режим камеры]\n"
    "Можно включить функцию «%s», чтобы камера автоматически выключалась после пяти минут "
    "бездействия. Отключите функцию «%s», если не хотите, чтобы камера выключалась автоматически.",
    "[相机自动休眠]\n"
    "您可以开启 %s，将相机设为闲置五分钟后自动关机。如果不希望相机自动关机，请关闭 %s。",
    "[Kameran automaattinen lepotila]\n"
    "Voit ottaa toiminnon ”%s” käyttöön, jolloin kamera sammuu automaattisesti viiden minuutin "
    "käyttämättömyyden jälkeen. Poista toiminto ”%s” käytöstä, jos et halua kameran sammuvan "
    "automaattisesti.",
    "[Automatický spánek kamery]\n"
    "Můžete zapnout funkci „%s“ a nastavit kameru tak, aby se po pěti minutách nečinnosti "
    "automaticky vypnula. Pokud nechcete, aby se kamera automaticky vypínala, funkci „%s“ vypněte.",
    "[Automatyczne uśpienie kamery]\n"
    "Możesz włączyć funkcję „%s”, aby kamera wyłączała się automatycznie po pięciu minutach "
    "bezczynności. Wyłącz funkcję „%s”, jeśli nie chcesz, aby kamera wyłączała się automatycznie.",
};

// Reached through SettingHelp::AdaptiveVolume, though the user reads about smart volume control.
// The setting's name also stands in the first words of the body in every column, mostly with a
// small letter and an ending, so a new label cannot be pasted in unchanged. The text limits the
// effect to music and FM radio; intercom and phone calls are not mentioned, and a translation
// should not widen this to the volume in general. What steers the volume is the noise around the
// rider, not the speed.
constexpr TextRow kHelpAdaptiveVolume = {
    "[Smart Volume Control]\n"
    "When Smart Volume Control is enabled, music and FM radio volumes are controlled automatically "
    "based on the level of the environmental noise.",
    "[Contrôle intelligent du volume]\n"
    "Lorsque le contrôle intelligent du volume est activé, le volume de la musique et de la radio FM "
    "est réglé automatiquement en fonction du niveau du bruit ambiant.",
    "[Intelligente Lautstärkeregelung]\n"
    "Wenn die intelligente Lautstärkeregelung aktiviert ist, wird die Lautstärke von Musik und "
    "UKW-Radio automatisch an den Pegel der Umgebungsgeräusche angepasst.",
    "[Controllo intelligente del volume]\n"
    "Quando il controllo intelligente del volume è attivato, il volume di musica e radio FM viene "
    "regolato automaticamente in base al livello del rumore ambientale.",
    "[スマート音量調整]\n"
    "スマート音量調整を有効にすると、周囲の雑音のレベルに応じて音楽とFMラジオの音量が自動的に調整されます。",
    "[스마트 볼륨 조절]\n"
    "스마트 볼륨 조절을 활성화하면 주변 소음 수준에 따라 음악과 FM 라디오 볼륨이 자동으로 조절됩니다.",
    "[Control inteligente del volumen]\n"
    "Cuando el control inteligente del volumen está activado, el volumen de la música y de la radio "
    "FM se ajusta automáticamente según el nivel del ruido ambiental.",
    "[Slimme volumeregeling]\n"
    "Wanneer de slimme volumeregeling is ingeschakeld, wordt het volume van muziek en FM-radio "
    "automatisch aangepast aan het niveau van het omgevingsgeluid.",
    "[Умная регулировка громкости]\n"
    "Если умная регулировка громкости включена, громкость музыки и FM-радио регулируется "
    "автоматически в зависимости от уровня окружающего шума.",
    "[智能音量控制]\n"
    "启用智能音量控制后，音乐和 FM 收音机的音量将根据环境噪音的大小自动调节。",
    "[Älykäs äänenvoimakkuuden säätö]\n"
    "Kun älykäs äänenvoimakkuuden säätö on käytössä, musiikin ja FM-radion äänenvoimakkuutta "
    "säädetään automaattisesti ympäristön melutason mukaan.",
    "[Chytré řízení hlasitosti]\n"
    "Je-li chytré řízení hlasitosti zapnuté, hlasitost hudby a FM rádia se automaticky řídí podle "
    "úrovně okolního hluku.",
    "[Inteligentna regulacja głośności]\n"
    "Gdy inteligentna regulacja głośności jest włączona, głośność muzyki i radia FM jest regulowana "
    "automatycznie w zależności od poziomu hałasu otoczenia.",
};

// Describes both states. When enabled, the frequencies are spoken; when disabled, they are still
// spoken during a scan. This exception is the part that gets lost easily: English, Japanese,
// Korean, Chinese and Finnish put it as "not except while scanning", the other eight as "only
// while scanning", and both mean the same. The announcements come as voice prompts, so the
// language chosen by the language settings applies to them. The name of the setting stands in the
// heading and again in the body of each column.
constexpr TextRow kHelpFmStationGuide = {
    "[FM Station Guide]\n"
    "When FM Station Guide is enabled, FM station frequencies are given by voice prompts. When "
    "disabled, FM station frequencies are not given except during scanning.",
    "[Guide des stations FM]\n"
    "Lorsque le guide des stations FM est activé, les fréquences des stations FM sont indiquées par "
    "des annonces vocales. Lorsqu'il est désactivé, elles ne sont indiquées que pendant la recherche.",
    "[UKW-Senderansage]\n"
    "Wenn die UKW-Senderansage aktiviert ist, werden die Frequenzen der UKW-Sender per Sprachansage "
    "genannt. Ist sie deaktiviert, werden die Frequenzen nur beim Sendersuchlauf genannt.",
    "[Guida stazioni FM]\n"
    "Quando la guida stazioni FM è attivata, le frequenze delle stazioni FM vengono annunciate dai "
    "messaggi vocali. Quando è disattivata, le frequenze vengono annunciate solo durante la ricerca.",
    "[FM局ガイド]\n"
    "FM局ガイドを有効にすると、FM局の周波数が音声プロンプトで案内されます。無効にすると、スキャン中を除きFM局の周波数は案内されません。",
    "[FM 방송국 안내]\n"
    "FM 방송국 안내를 활성화하면 FM 방송국 주파수를 음성 안내로 알려 줍니다. 비활성화하면 검색 중일 때를 제외하고 FM 방송국 주파수를 알려 주지 않습니다.",
    "[Guía de emisoras FM]\n"
    "Cuando la guía de emisoras FM está activada, las frecuencias de las emisoras FM se anuncian "
    "mediante avisos de voz. Cuando está desactivada, solo se anuncian durante la búsqueda.",
    "[FM-zendergids]\n"
    "Wanneer de FM-zendergids is ingeschakeld, worden de frequenties van FM-zenders met gesproken "
    "meldingen genoemd. Als deze is uitgeschakeld, worden de frequenties alleen tijdens het zoeken "
    "genoemd.",
    "[Подсказки FM-станций]\n"
    "Если подсказки FM-станций включены, частоты FM-станций сообщаются голосовыми подсказками. Если "
    "они отключены, частоты сообщаются только во время поиска.",
    "[FM 电台指南]\n"
    "启用 FM 电台指南后，FM 电台频率将通过语音提示播报。禁用后，除搜台时外不会播报 FM 电台频率。",
    "[FM-asemaopas]\n"
    "Kun FM-asemaopas on käytössä, FM-asemien taajuudet kerrotaan äänikehotteilla. Kun se ei ole "
    "käytössä, taajuuksia ei kerrota muulloin kuin haun aikana.",
    "[Průvodce stanicemi FM]\n"
    "Je-li průvodce stanicemi FM zapnutý, frekvence stanic FM se oznamují hlasovými výzvami. Je-li "
    "vypnutý, frekvence se oznamují pouze při vyhledávání.",
    "[Przewodnik po stacjach FM]\n"
    "Gdy przewodnik po stacjach FM jest włączony, częstotliwości stacji FM są podawane w "
    "komunikatach głosowych. Gdy jest wyłączony, częstotliwości są podawane tylko podczas "
    "wyszukiwania.",
};

// One sentence: hands-free calls go from normal to HD sound. kHelpHdIntercom promises the same
// step for the intercom, and the two must not be mixed up, since only the connection named tells
// them apart. German, Italian, Korean, Russian and Chinese keep the English name; the others
// translate it. The name comes again in the body, in quotation marks in Spanish, Czech and Polish,
// so a renamed label means two edits per column. The text says nothing about what the phone must
// support.
constexpr TextRow kHelpHdVoice = {
    "[HD Voice]\n"
    "HD Voice converts Hands-Free audio quality from normal to HD.",
    "[Voix HD]\n"
    "La fonction Voix HD fait passer la qualité audio des appels en mains libres de normale à HD.",
    "[HD Voice]\n"
    "HD Voice hebt die Audioqualität beim Freisprechen von normal auf HD an.",
    "[HD Voice]\n"
    "HD Voice porta la qualità audio del vivavoce da normale a HD.",
    "[HDボイス]\n"
    "HDボイスは、ハンズフリー通話の音質を通常からHDに切り替えます。",
    "[HD Voice]\n"
    "HD Voice는 핸즈프리 통화 음질을 일반에서 HD로 바꿉니다.",
    "[Voz HD]\n"
    "La función «Voz HD» cambia la calidad de audio del manos libres de normal a HD.",
    "[HD-spraak]\n"
    "HD-spraak verhoogt de audiokwaliteit van handsfree bellen van normaal naar HD.",
    "[HD Voice]\n"
    "Функция HD Voice повышает качество звука громкой связи с обычного до HD.",
    "[HD Voice]\n"
    "HD Voice 可将免提通话音质从普通提升为 HD。",
    "[HD-puheääni]\n"
    "HD-puheääni nostaa handsfree-puheluiden äänenlaadun tavallisesta HD-tasolle.",
    "[HD hlas]\n"
    "Funkce „HD hlas“ zvýší kvalitu zvuku hovorů handsfree z běžné na HD.",
    "[Głos HD]\n"
    "Funkcja „Głos HD” podnosi jakość dźwięku w trybie głośnomówiącym ze zwykłej do HD.",
};

// Two options with consequences that are not mirror images. With intercom first, music is merely
// muted while a conversation lasts. With music first, no intercom conversation is possible as long
// as music plays. A translation has to keep this difference and must not describe both as muting.
// The option names, intercom and music, are ordinary words in the sentence. Sounding together is
// no option here: that is what the concurrent audio texts describe, which explain mixing instead
// of an order of precedence.
constexpr TextRow kHelpAudioSourcePriority = {
    "[Audio Source Priority]\n"
    "Audio Source Priority enables you to select either intercom or music as a priority. If intercom "
    "is selected as the audio source priority, music will be muted during an intercom conversation. "
    "If music is selected as the audio source priority, you cannot have an intercom conversation "
    "while playing music.",
    "[Priorité des sources audio]\n"
    "La priorité des sources audio vous permet de donner la priorité à l'intercom ou à la musique. "
    "Si l'intercom est prioritaire, la musique est coupée pendant une conversation par intercom. Si "
    "la musique est prioritaire, vous ne pouvez pas avoir de conversation par intercom pendant la "
    "lecture de musique.",
    "[Priorität der Audioquellen]\n"
    "Mit der Priorität der Audioquellen legen Sie fest, ob Intercom oder Musik Vorrang hat. Hat "
    "Intercom Vorrang, wird die Musik während eines Intercom-Gesprächs stummgeschaltet. Hat Musik "
    "Vorrang, können Sie während der Musikwiedergabe kein Intercom-Gespräch führen.",
    "[Priorità sorgente audio]\n"
    "La priorità sorgente audio consente di dare la priorità all'intercom o alla musica. Se "
    "l'intercom ha la priorità, la musica viene silenziata durante una conversazione intercom. Se la "
    "musica ha la priorità, non è possibile avere una conversazione intercom mentre è in "
    "riproduzione la musica.",
    "[オーディオソースの優先順位]\n"
    "オーディオソースの優先順位では、インターコムと音楽のどちらを優先するかを選択できます。インターコムを優先にすると、インターコムでの会話中は音楽が消音されます。音楽を優先にすると、音楽の再生中はインターコムで会話できません。",
    "[오디오 소스 우선순위]\n"
    "오디오 소스 우선순위를 사용하면 인터콤과 음악 중 무엇을 우선할지 선택할 수 있습니다. 인터콤을 우선으로 선택하면 인터콤 통화 중에는 음악이 음소거됩니다. 음악을 우선으로 "
    "선택하면 음악을 재생하는 동안 인터콤 통화를 할 수 없습니다.",
    "[Prioridad de la fuente de audio]\n"
    "La prioridad de la fuente de audio le permite dar prioridad al intercomunicador o a la música. "
    "Si el intercomunicador tiene prioridad, la música se silencia durante una conversación por "
    "intercomunicador. Si la música tiene prioridad, no podrá mantener una conversación por "
    "intercomunicador mientras se reproduce música.",
    "[Prioriteit audiobron]\n"
    "Met ‘Prioriteit audiobron’ kiest u of de intercom of de muziek voorrang krijgt. Als de intercom "
    "voorrang heeft, wordt de muziek tijdens een intercomgesprek gedempt. Als de muziek voorrang "
    "heeft, kunt u geen intercomgesprek voeren terwijl er muziek speelt.",
    "[Приоритет источника звука]\n"
    "Приоритет источника звука позволяет выбрать, что важнее: интерком или музыка. Если приоритет "
    "отдан интеркому, во время разговора по интеркому музыка отключается. Если приоритет отдан "
    "музыке, во время воспроизведения музыки разговаривать по интеркому нельзя.",
    "[音频源优先级]\n"
    "音频源优先级可让您选择对讲或音乐优先。如果选择对讲优先，对讲通话期间音乐将静音。如果选择音乐优先，播放音乐时无法进行对讲通话。",
    "[Äänilähteiden etusija]\n"
    "Äänilähteiden etusijalla valitset, onko intercomilla vai musiikilla etusija. Jos intercomilla "
    "on etusija, musiikki mykistetään intercom-keskustelun ajaksi. Jos musiikilla on etusija, "
    "intercom-keskustelu ei ole mahdollinen musiikin soidessa.",
    "[Priorita zdroje zvuku]\n"
    "Priorita zdroje zvuku vám umožňuje zvolit, zda má přednost interkom, nebo hudba. Má-li přednost "
    "interkom, hudba se během hovoru přes interkom ztlumí. Má-li přednost hudba, nemůžete během "
    "přehrávání hudby vést hovor přes interkom.",
    "[Priorytet źródła dźwięku]\n"
    "Priorytet źródła dźwięku pozwala wybrać, czy pierwszeństwo ma interkom, czy muzyka. Jeśli "
    "pierwszeństwo ma interkom, muzyka jest wyciszana podczas rozmowy przez interkom. Jeśli "
    "pierwszeństwo ma muzyka, podczas jej odtwarzania nie można prowadzić rozmowy przez interkom.",
};

// Besides the mixing, the text tells what happens when it is off, and this gives an order of three
// steps: GPS directions interrupt intercom, music and radio; the intercom interrupts music and
// radio; these two interrupt nothing. The feature's name is written out here, without a slot,
// whereas kHelpAudioMixingFormat takes it as an argument. kHelpBackgroundAudio below is the same
// text in every column under the other feature name, so a corrected sentence belongs in both rows.
// The name stays untranslated and keeps its trademark sign.
constexpr TextRow kHelpAudioMixing = {
    "[Concurrent Audio™]\n"
    "Concurrent Audio™ enables you to have an intercom conversation and listen to music, the FM "
    "radio and GPS directions without interruption. It also allows you to hear GPS directions while "
    "listening to music or the FM radio without interruption. If it is disabled, GPS directions will "
    "interrupt the intercom, music and the FM radio and talking over the intercom will interrupt "
    "music and the FM radio.",
    "[Concurrent Audio™]\n"
    "Concurrent Audio™ vous permet d'avoir une conversation par intercom et d'écouter de la musique, "
    "la radio FM et les indications GPS sans interruption. Il vous permet aussi d'entendre les "
    "indications GPS en écoutant de la musique ou la radio FM sans interruption. Si cette fonction "
    "est désactivée, les indications GPS interrompent l'intercom, la musique et la radio FM, et une "
    "conversation par intercom interrompt la musique et la radio FM.",
    "[Concurrent Audio™]\n"
    "Mit Concurrent Audio™ können Sie ein Intercom-Gespräch führen und dabei ohne Unterbrechung "
    "Musik, UKW-Radio und GPS-Anweisungen hören. Außerdem hören Sie GPS-Anweisungen, während Sie "
    "ohne Unterbrechung Musik oder UKW-Radio hören. Ist die Funktion deaktiviert, unterbrechen "
    "GPS-Anweisungen Intercom, Musik und UKW-Radio, und Sprechen über das Intercom unterbricht Musik "
    "und UKW-Radio.",
    "[Concurrent Audio™]\n"
    "Concurrent Audio™ consente di avere una conversazione intercom e ascoltare musica, radio FM e "
    "indicazioni GPS senza interruzioni. Consente inoltre di sentire le indicazioni GPS mentre si "
    "ascolta musica o radio FM senza interruzioni. Se la funzione è disattivata, le indicazioni GPS "
    "interrompono intercom, musica e radio FM, e parlare tramite intercom interrompe musica e radio "
    "FM.",
    "[Concurrent Audio™]\n"
    "Concurrent "
    "Audio™を使用すると、インターコムで会話しながら、音楽、FMラジオ、GPSの案内を途切れることなく聞くことができます。また、音楽やFMラジオを聞きながら、途切れることなくGPSの案内を聞くこともできます。無効にすると、GPSの案内がインターコム、音楽、FMラジオを中断し、インターコムでの会話が音楽とFMラジオを中断します。",
    "[Concurrent Audio™]\n"
    "Concurrent Audio™를 사용하면 인터콤 통화를 하면서 음악, FM 라디오, GPS 안내를 끊김 없이 들을 수 있습니다. 또한 음악이나 FM 라디오를 들으면서 "
    "GPS 안내를 끊김 없이 들을 수 있습니다. 비활성화하면 GPS 안내가 인터콤, 음악, FM 라디오를 중단시키고, 인터콤으로 말하면 음악과 FM 라디오가 중단됩니다.",
    "[Concurrent Audio™]\n"
    "Concurrent Audio™ le permite mantener una conversación por intercomunicador y escuchar música, "
    "la radio FM y las indicaciones del GPS sin interrupciones. También le permite oír las "
    "indicaciones del GPS mientras escucha música o la radio FM sin interrupciones. Si está "
    "desactivada, las indicaciones del GPS interrumpirán el intercomunicador, la música y la radio "
    "FM, y hablar por el intercomunicador interrumpirá la música y la radio FM.",
    "[Concurrent Audio™]\n"
    "Met Concurrent Audio™ kunt u een intercomgesprek voeren en zonder onderbreking naar muziek, de "
    "FM-radio en gps-aanwijzingen luisteren. Ook hoort u gps-aanwijzingen terwijl u zonder "
    "onderbreking naar muziek of de FM-radio luistert. Als deze functie is uitgeschakeld, "
    "onderbreken gps-aanwijzingen de intercom, muziek en de FM-radio, en onderbreekt praten via de "
    "intercom de muziek en de FM-radio.",
    "[Concurrent Audio™]\n"
    "Функция Concurrent Audio™ позволяет разговаривать по интеркому и без перерывов слушать музыку, "
    "FM-радио и указания GPS. Она также позволяет слышать указания GPS, не прерывая музыку или "
    "FM-радио. Если функция отключена, указания GPS прерывают интерком, музыку и FM-радио, а "
    "разговор по интеркому прерывает музыку и FM-радио.",
    "[Concurrent Audio™]\n"
    "Concurrent Audio™ 让您可以在对讲通话的同时不间断地收听音乐、FM 收音机和 GPS 指示。它还可让您在收听音乐或 FM 收音机时不间断地听到 GPS "
    "指示。如果禁用此功能，GPS 指示将中断对讲、音乐和 FM 收音机，通过对讲讲话将中断音乐和 FM 收音机。",
    "[Concurrent Audio™]\n"
    "Concurrent Audio™ mahdollistaa intercom-keskustelun ja samanaikaisen musiikin, FM-radion ja "
    "GPS-ohjeiden kuuntelun ilman katkoja. Sen avulla kuulet myös GPS-ohjeet musiikin tai FM-radion "
    "kuuntelun aikana ilman katkoja. Jos toiminto ei ole käytössä, GPS-ohjeet keskeyttävät "
    "intercomin, musiikin ja FM-radion, ja intercomin kautta puhuminen keskeyttää musiikin ja "
    "FM-radion.",
    "[Concurrent Audio™]\n"
    "Funkce Concurrent Audio™ vám umožňuje vést hovor přes interkom a bez přerušení poslouchat "
    "hudbu, FM rádio a pokyny GPS. Také můžete slyšet pokyny GPS při poslechu hudby nebo FM rádia "
    "bez přerušení. Je-li funkce vypnutá, pokyny GPS přeruší interkom, hudbu i FM rádio a hovor přes "
    "interkom přeruší hudbu i FM rádio.",
    "[Concurrent Audio™]\n"
    "Funkcja Concurrent Audio™ pozwala prowadzić rozmowę przez interkom i bez przerw słuchać muzyki, "
    "radia FM i wskazówek GPS. Pozwala też słyszeć wskazówki GPS podczas słuchania muzyki lub radia "
    "FM bez przerw. Gdy funkcja jest wyłączona, wskazówki GPS przerywają interkom, muzykę i radio "
    "FM, a rozmowa przez interkom przerywa muzykę i radio FM.",
};

// The text of kHelpAudioMixing with the second feature name in the heading and in the body; apart
// from the name the columns agree. Two rows are needed because the name is not a slot and each
// SettingHelp value has its own complete text. The Japanese column splits the name itself: the
// first literal of the body holds its first word and a space, the next one goes on with the second
// word, so searching for the full name finds the heading but not the body.
// kHelpBackgroundAudioMusicGps is the shorter version for fewer sources.
constexpr TextRow kHelpBackgroundAudio = {
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ enables you to have an intercom conversation and listen to music, the FM radio "
    "and GPS directions without interruption. It also allows you to hear GPS directions while "
    "listening to music or the FM radio without interruption. If it is disabled, GPS directions will "
    "interrupt the intercom, music and the FM radio and talking over the intercom will interrupt "
    "music and the FM radio.",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ vous permet d'avoir une conversation par intercom et d'écouter de la musique, "
    "la radio FM et les indications GPS sans interruption. Il vous permet aussi d'entendre les "
    "indications GPS en écoutant de la musique ou la radio FM sans interruption. Si cette fonction "
    "est désactivée, les indications GPS interrompent l'intercom, la musique et la radio FM, et une "
    "conversation par intercom interrompt la musique et la radio FM.",
    "[Backdrop Audio™]\n"
    "Mit Backdrop Audio™ können Sie ein Intercom-Gespräch führen und dabei ohne Unterbrechung Musik, "
    "UKW-Radio und GPS-Anweisungen hören. Außerdem hören Sie GPS-Anweisungen, während Sie ohne "
    "Unterbrechung Musik oder UKW-Radio hören. Ist die Funktion deaktiviert, unterbrechen "
    "GPS-Anweisungen Intercom, Musik und UKW-Radio, und Sprechen über das Intercom unterbricht Musik "
    "und UKW-Radio.",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ consente di avere una conversazione intercom e ascoltare musica, radio FM e "
    "indicazioni GPS senza interruzioni. Consente inoltre di sentire le indicazioni GPS mentre si "
    "ascolta musica o radio FM senza interruzioni. Se la funzione è disattivata, le indicazioni GPS "
    "interrompono intercom, musica e radio FM, e parlare tramite intercom interrompe musica e radio "
    "FM.",
    "[Backdrop Audio™]\n"
    "Backdrop "
    "Audio™を使用すると、インターコムで会話しながら、音楽、FMラジオ、GPSの案内を途切れることなく聞くことができます。また、音楽やFMラジオを聞きながら、途切れることなくGPSの案内を聞くこともできます。無効にすると、GPSの案内がインターコム、音楽、FMラジオを中断し、インターコムでの会話が音楽とFMラジオを中断します。",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™를 사용하면 인터콤 통화를 하면서 음악, FM 라디오, GPS 안내를 끊김 없이 들을 수 있습니다. 또한 음악이나 FM 라디오를 들으면서 GPS "
    "안내를 끊김 없이 들을 수 있습니다. 비활성화하면 GPS 안내가 인터콤, 음악, FM 라디오를 중단시키고, 인터콤으로 말하면 음악과 FM 라디오가 중단됩니다.",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ le permite mantener una conversación por intercomunicador y escuchar música, la "
    "radio FM y las indicaciones del GPS sin interrupciones. También le permite oír las indicaciones "
    "del GPS mientras escucha música o la radio FM sin interrupciones. Si está desactivada, las "
    "indicaciones del GPS interrumpirán el intercomunicador, la música y la radio FM, y hablar por "
    "el intercomunicador interrumpirá la música y la radio FM.",
    "[Backdrop Audio™]\n"
    "Met Backdrop Audio™ kunt u een intercomgesprek voeren en zonder onderbreking naar muziek, de "
    "FM-radio en gps-aanwijzingen luisteren. Ook hoort u gps-aanwijzingen terwijl u zonder "
    "onderbreking naar muziek of de FM-radio luistert. Als deze functie is uitgeschakeld, "
    "onderbreken gps-aanwijzingen de intercom, muziek en de FM-radio, en onderbreekt praten via de "
    "intercom de muziek en de FM-radio.",
    "[Backdrop Audio™]\n"
    "Функция Backdrop Audio™ позволяет разговаривать по интеркому и без перерывов слушать музыку, "
    "FM-радио и указания GPS. Она также позволяет слышать указания GPS, не прерывая музыку или "
    "FM-радио. Если функция отключена, указания GPS прерывают интерком, музыку и FM-радио, а "
    "разговор по интеркому прерывает музыку и FM-радио.",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ 让您可以在对讲通话的同时不间断地收听音乐、FM 收音机和 GPS 指示。它还可让您在收听音乐或 FM 收音机时不间断地听到 GPS "
    "指示。如果禁用此功能，GPS 指示将中断对讲、音乐和 FM 收音机，通过对讲讲话将中断音乐和 FM 收音机。",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ mahdollistaa intercom-keskustelun ja samanaikaisen musiikin, FM-radion ja "
    "GPS-ohjeiden kuuntelun ilman katkoja. Sen avulla kuulet myös GPS-ohjeet musiikin tai FM-radion "
    "kuuntelun aikana ilman katkoja. Jos toiminto ei ole käytössä, GPS-ohjeet keskeyttävät "
    "intercomin, musiikin ja FM-radion, ja intercomin kautta puhuminen keskeyttää musiikin ja "
    "FM-radion.",
    "[Backdrop Audio™]\n"
    "Funkce Backdrop Audio™ vám umožňuje vést hovor přes interkom a bez přerušení poslouchat hudbu, "
    "FM rádio a pokyny GPS. Také můžete slyšet pokyny GPS při poslechu hudby nebo FM rádia bez "
    "přerušení. Je-li funkce vypnutá, pokyny GPS přeruší interkom, hudbu i FM rádio a hovor přes "
    "interkom přeruší hudbu i FM rádio.",
    "[Backdrop Audio™]\n"
    "Funkcja Backdrop Audio™ pozwala prowadzić rozmowę przez interkom i bez przerw słuchać muzyki, "
    "radia FM i wskazówek GPS. Pozwala też słyszeć wskazówki GPS podczas słuchania muzyki lub radia "
    "FM bez przerw. Gdy funkcja jest wyłączona, wskazówki GPS przerywają interkom, muzykę i radio "
    "FM, a rozmowa przez interkom przerywa muzykę i radio FM.",
};

// The shorter version of kHelpBackgroundAudio, with the same heading: it speaks of music and GPS
// directions and leaves out the intercom and the FM radio. It suits a device for which the longer
// text would promise sources it does not offer. When disabled, one interruption remains, GPS over
// music. Since the headings are equal, the choice of the SettingHelp value is what matters; both
// texts look right at first sight. A change to the sentences they have in common belongs in both.
constexpr TextRow kHelpBackgroundAudioMusicGps = {
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ enables you to listen to music and GPS directions without interruption. It also "
    "allows you to hear GPS directions while listening to music without interruption. If it is "
    "disabled, GPS directions will interrupt the music.",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ vous permet d'écouter la musique et les indications GPS sans interruption. Il "
    "vous permet aussi d'entendre les indications GPS en écoutant de la musique sans interruption. "
    "Si cette fonction est désactivée, les indications GPS interrompent la musique.",
    "[Backdrop Audio™]\n"
    "Mit Backdrop Audio™ hören Sie Musik und GPS-Anweisungen ohne Unterbrechung. Außerdem hören Sie "
    "GPS-Anweisungen, während Sie ohne Unterbrechung Musik hören. Ist die Funktion deaktiviert, "
    "unterbrechen GPS-Anweisungen die Musik.",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ consente di ascoltare musica e indicazioni GPS senza interruzioni. Consente "
    "inoltre di sentire le indicazioni GPS mentre si ascolta musica senza interruzioni. Se la "
    "funzione è disattivata, le indicazioni GPS interrompono la musica.",
    "[Backdrop Audio™]\n"
    "Backdrop "
    "Audio™を使用すると、音楽とGPSの案内を途切れることなく聞くことができます。また、音楽を聞きながら、途切れることなくGPSの案内を聞くこともできます。無効にすると、GPSの案内が音楽を中断します。",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™를 사용하면 음악과 GPS 안내를 끊김 없이 들을 수 있습니다. 또한 음악을 들으면서 GPS 안내를 끊김 없이 들을 수 있습니다. 비활성화하면 "
    "GPS 안내가 음악을 중단시킵니다.",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ le permite escuchar música e indicaciones del GPS sin interrupciones. También "
    "le permite oír las indicaciones del GPS mientras escucha música sin interrupciones. Si está "
    "desactivada, las indicaciones del GPS interrumpirán la música.",
    "[Backdrop Audio™]\n"
    "Met Backdrop Audio™ luistert u zonder onderbreking naar muziek en gps-aanwijzingen. Ook hoort u "
    "gps-aanwijzingen terwijl u zonder onderbreking naar muziek luistert. Als deze functie is "
    "uitgeschakeld, onderbreken gps-aanwijzingen de muziek.",
    "[Backdrop Audio™]\n"
    "Функция Backdrop Audio™ позволяет без перерывов слушать музыку и указания GPS. Она также "
    "позволяет слышать указания GPS, не прерывая музыку. Если функция отключена, указания GPS "
    "прерывают музыку.",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ 让您可以不间断地收听音乐和 GPS 指示。它还可让您在收听音乐时不间断地听到 GPS 指示。如果禁用此功能，GPS 指示将中断音乐。",
    "[Backdrop Audio™]\n"
    "Backdrop Audio™ mahdollistaa musiikin ja GPS-ohjeiden kuuntelun ilman katkoja. Sen avulla "
    "kuulet myös GPS-ohjeet musiikin kuuntelun aikana ilman katkoja. Jos toiminto ei ole käytössä, "
    "GPS-ohjeet keskeyttävät musiikin.",
    "[Backdrop Audio™]\n"
    "Funkce Backdrop Audio™ vám umožňuje bez přerušení poslouchat hudbu a pokyny GPS. Také můžete "
    "slyšet pokyny GPS při poslechu hudby bez přerušení. Je-li funkce vypnutá, pokyny GPS přeruší "
    "hudbu.",
    "[Backdrop Audio™]\n"
    "Funkcja Backdrop Audio™ pozwala bez przerw słuchać muzyki i wskazówek GPS. Pozwala też słyszeć "
    "wskazówki GPS podczas słuchania muzyki bez przerw. Gdy funkcja jest wyłączona, wskazówki GPS "
    "przerywają muzykę.",
};

// Describes how loud the other sound is during an intercom talk: it goes on in the background at
// reduced volume and comes back to normal afterwards. kHelpAudioMixing does not mention this drop.
// The heading adds the Bluetooth intercom to the feature's name, which sets it apart from the
// other mixing texts with their plain heading, while the body uses the name alone. GPS here means
// the directions of a smartphone app. Japanese splits the name in the body across two literals,
// with the space at the end of the first.
constexpr TextRow kHelpIntercomAudioMixing = {
    "[Bluetooth Intercom Concurrent Audio™]\n"
    "Concurrent Audio™ allows you to have an intercom conversation while simultaneously listening to "
    "music, FM radio, or GPS smartphone app instructions. The overlaid audio is played in the "
    "background with reduced volume whenever there is an intercom conversation and will return to "
    "normal volume once the conversation is finished. ",
    "[Concurrent Audio™ de l'intercom Bluetooth]\n"
    "Concurrent Audio™ vous permet d'avoir une conversation par intercom tout en écoutant de la "
    "musique, la radio FM ou les instructions de l'appli GPS du smartphone. L'audio superposé est "
    "diffusé en arrière-plan à volume réduit pendant chaque conversation par intercom et reprend son "
    "volume normal dès la fin de la conversation.",
    "[Bluetooth-Intercom Concurrent Audio™]\n"
    "Mit Concurrent Audio™ können Sie ein Intercom-Gespräch führen und gleichzeitig Musik, UKW-Radio "
    "oder die Anweisungen der GPS-App Ihres Smartphones hören. Das überlagerte Audio wird während "
    "eines Intercom-Gesprächs leiser im Hintergrund wiedergegeben und kehrt nach dem Gespräch zur "
    "normalen Lautstärke zurück.",
    "[Concurrent Audio™ dell'intercom Bluetooth]\n"
    "Concurrent Audio™ consente di avere una conversazione intercom ascoltando contemporaneamente "
    "musica, radio FM o le indicazioni dell'app GPS dello smartphone. L'audio sovrapposto viene "
    "riprodotto in sottofondo a volume ridotto durante ogni conversazione intercom e torna al volume "
    "normale al termine della conversazione.",
    "[BluetoothインターコムConcurrent Audio™]\n"
    "Concurrent "
    "Audio™を使用すると、音楽、FMラジオ、スマートフォンのGPSアプリの案内を聞きながら、同時にインターコムで会話できます。インターコムでの会話中は重ねて再生される音声の音量が下がってバックグラウンドで再生され、会話が終わると通常の音量に戻ります。",
    "[블루투스 인터콤 Concurrent Audio™]\n"
    "Concurrent Audio™를 사용하면 음악, FM 라디오 또는 스마트폰 GPS 앱의 안내를 들으면서 동시에 인터콤 통화를 할 수 있습니다. 인터콤 통화 중에는 겹쳐진 "
    "오디오가 낮은 볼륨으로 배경에서 재생되며, 통화가 끝나면 정상 볼륨으로 돌아갑니다.",
    "[Intercomunicador Bluetooth Concurrent Audio™]\n"
    "Concurrent Audio™ le permite mantener una conversación por intercomunicador mientras escucha a "
    "la vez música, la radio FM o las indicaciones de la app GPS del smartphone. El audio "
    "superpuesto se reproduce de fondo a menor volumen durante cada conversación por "
    "intercomunicador y vuelve al volumen normal cuando termina la conversación.",
    "[Bluetooth-intercom Concurrent Audio™]\n"
    "Met Concurrent Audio™ kunt u een intercomgesprek voeren terwijl u tegelijk naar muziek, de "
    "FM-radio of de instructies van de gps-app op uw smartphone luistert. De overlappende audio "
    "wordt tijdens een intercomgesprek zachter op de achtergrond afgespeeld en keert na het gesprek "
    "terug naar het normale volume.",
    "[Bluetooth-интерком Concurrent Audio™]\n"
    "Функция Concurrent Audio™ позволяет разговаривать по интеркому, одновременно слушая музыку, "
    "FM-радио или указания GPS-приложения смартфона. Во время разговора по интеркому наложенный звук "
    "воспроизводится в фоне с пониженной громкостью, а после окончания разговора громкость "
    "возвращается к обычной.",
    "[蓝牙对讲 Concurrent Audio™]\n"
    "Concurrent Audio™ 让您可以在进行对讲通话的同时收听音乐、FM 收音机或智能手机 GPS "
    "应用的指示。每当进行对讲通话时，叠加的音频会以较低音量在后台播放，通话结束后将恢复正常音量。",
    "[Bluetooth-intercomin Concurrent Audio™]\n"
    "Concurrent Audio™ mahdollistaa intercom-keskustelun samalla, kun kuuntelet musiikkia, "
    "FM-radiota tai älypuhelimen GPS-sovelluksen ohjeita. Päällekkäinen ääni soi taustalla "
    "hiljaisemmalla äänellä aina intercom-keskustelun aikana ja palaa normaaliin voimakkuuteen, kun "
    "keskustelu päättyy.",
    "[Bluetooth interkom Concurrent Audio™]\n"
    "Funkce Concurrent Audio™ vám umožňuje vést hovor přes interkom a současně poslouchat hudbu, FM "
    "rádio nebo pokyny aplikace GPS ve smartphonu. Během hovoru přes interkom hraje překrývaný zvuk "
    "na pozadí se sníženou hlasitostí a po skončení hovoru se vrátí na normální hlasitost.",
    "[Interkom Bluetooth Concurrent Audio™]\n"
    "Funkcja Concurrent Audio™ pozwala prowadzić rozmowę przez interkom i jednocześnie słuchać "
    "muzyki, radia FM lub wskazówek aplikacji GPS w smartfonie. Podczas rozmowy przez interkom "
    "nakładany dźwięk jest odtwarzany w tle z mniejszą głośnością, a po zakończeniu rozmowy wraca do "
    "normalnej głośności.",
};

// Own texts in French, German, Italian, Spanish and Dutch; English in the other languages.
constexpr TextRow kHelpRoutePromptPriority = {
    kHelpRoutePromptPriorityEn,
    "[Route Prompt Priority]\n"
    "Si l'option «\u00A0Route Prompt Priority\u00A0» est activée, l'audio de l'intercom ou de la radio FM "
    "est interrompu pour diffuser les indications du navigateur du smartphone, puis reprend "
    "automatiquement à la fin des indications.",
    "[Route Prompt Priority]\n"
    "Wenn „Route Prompt Priority“ aktiviert ist, wird der Ton von Intercom oder UKW-Radio für die "
    "Anweisungen der Navigations-App des Smartphones unterbrochen und nach den Anweisungen "
    "automatisch fortgesetzt.",
    "[Route Prompt Priority]\n"
    "Se la funzione “Route Prompt Priority” è attivata, l'audio dell'intercom o della radio FM viene "
    "interrotto per consentire la trasmissione delle indicazioni del navigatore dello smartphone e riprende "
    "automaticamente al termine delle indicazioni.",
    kHelpRoutePromptPriorityEn,
    kHelpRoutePromptPriorityEn,
    "[Route Prompt Priority]\n"
    "Si la función «Route Prompt Priority» está activada, el audio del intercomunicador o de la radio FM se "
    "interrumpe para transmitir las indicaciones del navegador del smartphone y se reanuda "
    "automáticamente cuando terminan las indicaciones.",
    "[Route Prompt Priority]\n"
    "Als ‘Route Prompt Priority’ is ingeschakeld, wordt de audio van de intercom of FM-radio "
    "onderbroken voor de aanwijzingen van de navigatie-app op de smartphone en automatisch hervat "
    "wanneer de aanwijzingen klaar zijn.",
    kHelpRoutePromptPriorityEn,
    kHelpRoutePromptPriorityEn,
    kHelpRoutePromptPriorityEn,
    kHelpRoutePromptPriorityEn,
    kHelpRoutePromptPriorityEn,
};

// Own texts in French, German, Italian, Spanish and Dutch; the second English wording in
// Japanese, Korean, Russian, Chinese and Finnish; the first in Czech and Polish.
constexpr TextRow kHelpAutoOnOff = {
    kHelpAutoOnOffEn,
    "[Auto On-Off]\n"
    "Si le casque n'est pas utilisé pendant plus de 60 secondes (ou 120 secondes selon le modèle), "
    "le système passe en mode veille profonde.",
    "[Auto On-Off]\n"
    "Wenn der Helm länger als 60 Sekunden (je nach Modell 120 Sekunden) nicht benutzt wird, wechselt "
    "das System in den Tiefschlafmodus.",
    "[Auto On-Off]\n"
    "Se il casco non viene utilizzato per più di 60 secondi (o 120 secondi, a seconda del modello), "
    "il sistema entra in modalità di sospensione profonda.",
    kHelpAutoOnOffEn2,
    kHelpAutoOnOffEn2,
    "[Auto On-Off]\n"
    "Si el casco no se utiliza durante más de 60 segundos (o 120 segundos, según el modelo), el "
    "sistema entra en modo de reposo profundo.",
    "[Auto On-Off]\n"
    "Als de helm langer dan 60 seconden (of 120 seconden, afhankelijk van het model) niet wordt "
    "gebruikt, gaat het systeem in de diepe slaapstand.",
    kHelpAutoOnOffEn2,
    kHelpAutoOnOffEn2,
    kHelpAutoOnOffEn2,
    kHelpAutoOnOffEn,
    kHelpAutoOnOffEn,
};

// As the auto on-off help.
constexpr TextRow kHelpAutoOff = {
    kHelpAutoOffEn,
    "[Auto Off]\n"
    "Si le casque n'est pas utilisé pendant plus de 60 secondes (ou 120 secondes selon le modèle), "
    "le système passe en mode veille profonde.",
    "[Auto Off]\n"
    "Wenn der Helm länger als 60 Sekunden (je nach Modell 120 Sekunden) nicht benutzt wird, wechselt "
    "das System in den Tiefschlafmodus.",
    "[Auto Off]\n"
    "Se il casco non viene utilizzato per più di 60 secondi (o 120 secondi, a seconda del modello), "
    "il sistema entra in modalità di sospensione profonda.",
    kHelpAutoOffEn2,
    kHelpAutoOffEn2,
    "[Auto Off]\n"
    "Si el casco no se utiliza durante más de 60 segundos (o 120 segundos, según el modelo), el "
    "sistema entra en modo de reposo profundo.",
    "[Auto Off]\n"
    "Als de helm langer dan 60 seconden (of 120 seconden, afhankelijk van het model) niet wordt "
    "gebruikt, gaat het systeem in de diepe slaapstand.",
    kHelpAutoOffEn2,
    kHelpAutoOffEn2,
    kHelpAutoOffEn2,
    kHelpAutoOffEn,
    kHelpAutoOffEn,
};

// The English text in every language.
constexpr TextRow kHelpSimpleUserInterface = {
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
    kHelpSimpleUserInterfaceEn,
};

// The order of steps is the substance of this text. The creator has to switch the mode on before
// creating the network; afterwards is too late to let guests in. On the guest's side two
// conditions hold at once: public mode, and the stored connection data of the network removed.
// Finally the guest must be within range to listen. The translations have to keep who does what,
// creator or guest, because both sides read the same help. Guests are said to listen to a closed
// conversation, and taking part in it is not promised.
constexpr TextRow kHelpGuestMode = {
    "[Guest Mode]\n"
    "Guest Mode allows a guest to listen to a closed Lattice conversation. The creator of the "
    "Lattice needs to enable Guest Mode before creating the Lattice to allow guests. Guest Mode can "
    "be enabled when the guest is in Public Mode and the Lattice Network connection information has "
    "been removed. The guest needs to be within range of the Lattice to listen to the closed Lattice "
    "conversation.",
    "[Mode invité]\n"
    "Le mode invité permet à un invité d'écouter une conversation Lattice fermée. Pour autoriser les "
    "invités, le créateur du Lattice doit activer le mode invité avant de créer le Lattice. Le mode "
    "invité peut être activé lorsque l'invité est en mode public et que les informations de "
    "connexion au réseau Lattice ont été supprimées. L'invité doit se trouver à portée du Lattice "
    "pour écouter la conversation Lattice fermée.",
    "[Gastmodus]\n"
    "Im Gastmodus kann ein Gast ein geschlossenes Lattice-Gespräch mithören. Der Ersteller des "
    "Lattice muss den Gastmodus vor dem Erstellen des Lattice aktivieren, um Gäste zuzulassen. Der "
    "Gastmodus kann aktiviert werden, wenn sich der Gast im öffentlichen Modus befindet und die "
    "Verbindungsdaten des Lattice-Netzwerks entfernt wurden. Der Gast muss sich in Reichweite des "
    "Lattice befinden, um das geschlossene Lattice-Gespräch mitzuhören.",
    "[Modalità ospite]\n"
    "La modalità ospite consente a un ospite di ascoltare una conversazione Lattice chiusa. Per "
    "ammettere ospiti, il creatore del Lattice deve attivare la modalità ospite prima di creare il "
    "Lattice. La modalità ospite può essere attivata quando l'ospite è in modalità pubblica e le "
    "informazioni di connessione alla rete Lattice sono state rimosse. Per ascoltare la "
    "conversazione Lattice chiusa, l'ospite deve trovarsi nel raggio d'azione del Lattice.",
    "[ゲストモード]\n"
    "ゲストモードでは、ゲストがクローズドのLattice会話を聞くことができます。ゲストを許可するには、Latticeの作成者がLatticeを作成する前にゲストモードを有効にする必要があります。ゲストモードは、ゲストがパブリックモードで、Latticeネットワークの接続情報が削除されているときに有効にできます。クローズドのLattice会話を聞くには、ゲストがLatticeの通信範囲内にいる必要があります。",
    "[게스트 모드]\n"
    "게스트 모드를 사용하면 게스트가 비공개 Lattice 대화를 들을 수 있습니다. 게스트를 허용하려면 Lattice 생성자가 Lattice를 만들기 전에 게스트 모드를 "
    "활성화해야 합니다. 게스트 모드는 게스트가 공개 모드에 있고 Lattice 네트워크 연결 정보가 삭제된 경우에 활성화할 수 있습니다. 비공개 Lattice 대화를 들으려면 "
    "게스트가 Lattice의 범위 안에 있어야 합니다.",
    "[Modo invitado]\n"
    "El modo invitado permite que un invitado escuche una conversación Lattice cerrada. Para admitir "
    "invitados, el creador del Lattice debe activar el modo invitado antes de crear el Lattice. El "
    "modo invitado puede activarse cuando el invitado está en modo público y se ha eliminado la "
    "información de conexión a la red Lattice. El invitado debe estar dentro del alcance del Lattice "
    "para escuchar la conversación Lattice cerrada.",
    "[Gastmodus]\n"
    "Met de gastmodus kan een gast meeluisteren met een gesloten Lattice-gesprek. Om gasten toe te "
    "laten, moet de maker van het Lattice de gastmodus inschakelen voordat het Lattice wordt "
    "gemaakt. De gastmodus kan worden ingeschakeld wanneer de gast in de openbare modus is en de "
    "verbindingsgegevens van het Lattice-netwerk zijn verwijderd. De gast moet binnen het bereik van "
    "het Lattice zijn om met het gesloten Lattice-gesprek mee te luisteren.",
    "[Гостевой режим]\n"
    "Гостевой режим позволяет гостю слушать закрытый разговор Lattice. Чтобы разрешить гостей, "
    "создатель Lattice должен включить гостевой режим до создания Lattice. Гостевой режим можно "
    "включить, когда гость находится в открытом режиме, а данные подключения к сети Lattice удалены. "
    "Чтобы слушать закрытый разговор Lattice, гость должен находиться в зоне действия Lattice.",
    "[访客模式]\n"
    "访客模式允许访客收听封闭的 Lattice 对话。Lattice 的创建者需要在创建 Lattice 之前启用访客模式才能允许访客加入。当访客处于公开模式且 Lattice "
    "网络连接信息已被删除时，可以启用访客模式。访客需要位于 Lattice 的范围内才能收听封闭的 Lattice 对话。",
    "[Vierastila]\n"
    "Vierastilassa vieras voi kuunnella suljettua Lattice-keskustelua. Lattice-verkon luojan on "
    "otettava vierastila käyttöön ennen Lattice-verkon luomista, jotta vieraat sallitaan. "
    "Vierastilan voi ottaa käyttöön, kun vieras on julkisessa tilassa ja Lattice-verkon yhteystiedot "
    "on poistettu. Vieraan on oltava Lattice-verkon kantaman sisällä kuunnellakseen suljettua "
    "Lattice-keskustelua.",
    "[Režim hosta]\n"
    "Režim hosta umožňuje hostovi poslouchat uzavřený hovor Lattice. Aby mohli být hosté přizváni, "
    "musí tvůrce sítě Lattice zapnout režim hosta ještě před jejím vytvořením. Režim hosta lze "
    "zapnout, když je host ve veřejném režimu a informace o připojení k síti Lattice byly "
    "odstraněny. Aby host mohl poslouchat uzavřený hovor Lattice, musí být v dosahu sítě Lattice.",
    "[Tryb gościa]\n"
    "Tryb gościa pozwala gościowi słuchać zamkniętej rozmowy Lattice. Aby dopuścić gości, twórca "
    "sieci Lattice musi włączyć tryb gościa przed jej utworzeniem. Tryb gościa można włączyć, gdy "
    "gość jest w trybie publicznym, a informacje o połączeniu z siecią Lattice zostały usunięte. Aby "
    "słuchać zamkniętej rozmowy Lattice, gość musi znajdować się w zasięgu sieci Lattice.",
};

// Mind the direction: switching this management on keeps the volume of the overlaid sound from
// going down during an intercom talk; switched off, music, radio and GPS get quieter. The name
// suggests the opposite to many readers, so the "not" in the last sentence has to survive each
// change. The first sentence describes the normal behaviour without the setting. Dutch and Russian
// quote the setting's name in the body, the Russian label being a short form that speaks simply of
// the volume. The text adds to kHelpBackgroundAudio, which explains the feature as such.
constexpr TextRow kHelpBackgroundAudioVolume = {
    "[Backdrop Audio Volume Management]\n"
    "The music, FM radio and GPS overlaid audio reduce in volume whenever there is an ongoing "
    "intercom conversation. If Backdrop Audio Volume Management is enabled, the volume level of the "
    "overlaid audio will not be reduced during an intercom conversation.",
    "[Gestion du volume Backdrop Audio]\n"
    "Le volume de la musique, de la radio FM et du GPS superposés baisse pendant chaque conversation "
    "par intercom. Si la gestion du volume Backdrop Audio est activée, le volume de l'audio "
    "superposé n'est pas réduit pendant une conversation par intercom.",
    "[Lautstärkeregelung für Backdrop Audio]\n"
    "Die überlagerte Wiedergabe von Musik, UKW-Radio und GPS wird während eines laufenden "
    "Intercom-Gesprächs leiser. Ist die Lautstärkeregelung für Backdrop Audio aktiviert, wird die "
    "Lautstärke des überlagerten Audios während eines Intercom-Gesprächs nicht verringert.",
    "[Gestione del volume Backdrop Audio]\n"
    "Il volume dell'audio sovrapposto di musica, radio FM e GPS si abbassa durante ogni "
    "conversazione intercom in corso. Se la gestione del volume Backdrop Audio è attivata, il volume "
    "dell'audio sovrapposto non viene ridotto durante una conversazione intercom.",
    "[Backdrop Audioの音量管理]\n"
    "インターコムで会話している間は、重ねて再生される音楽、FMラジオ、GPSの音量が下がります。Backdrop "
    "Audioの音量管理を有効にすると、インターコムでの会話中も重ねて再生される音声の音量は下がりません。",
    "[Backdrop Audio 볼륨 관리]\n"
    "인터콤 통화가 진행되는 동안에는 겹쳐서 재생되는 음악, FM 라디오, GPS 오디오의 볼륨이 낮아집니다. Backdrop Audio 볼륨 관리를 활성화하면 인터콤 통화 "
    "중에도 겹쳐진 오디오의 볼륨이 낮아지지 않습니다.",
    "[Gestión del volumen de Backdrop Audio]\n"
    "El volumen del audio superpuesto de la música, la radio FM y el GPS baja durante cada "
    "conversación por intercomunicador en curso. Si la gestión del volumen de Backdrop Audio está "
    "activada, el volumen del audio superpuesto no se reducirá durante una conversación por "
    "intercomunicador.",
    "[Volumebeheer Backdrop Audio]\n"
    "Het volume van de overlappende muziek, FM-radio en gps-audio wordt verlaagd zolang er een "
    "intercomgesprek loopt. Als ‘Volumebeheer Backdrop Audio’ is ingeschakeld, wordt het volume van de "
    "overlappende audio tijdens een intercomgesprek niet verlaagd.",
    "[Громкость Backdrop Audio]\n"
    "Во время разговора по интеркому громкость наложенного звука музыки, FM-радио и GPS снижается. "
    "Если функция «Громкость Backdrop Audio» включена, громкость наложенного звука во время "
    "разговора по интеркому не снижается.",
    "[Backdrop Audio 音量管理]\n"
    "每当正在进行对讲通话时，叠加播放的音乐、FM 收音机和 GPS 音频的音量都会降低。如果启用 Backdrop Audio 音量管理，对讲通话期间叠加音频的音量将不会降低。",
    "[Backdrop Audio -voimakkuuden hallinta]\n"
    "Päällekkäin soivan musiikin, FM-radion ja GPS:n äänenvoimakkuus laskee aina "
    "intercom-keskustelun ajaksi. Jos Backdrop Audio -voimakkuuden hallinta on käytössä, "
    "päällekkäisen äänen voimakkuutta ei lasketa intercom-keskustelun aikana.",
    "[Řízení hlasitosti Backdrop Audio]\n"
    "Během probíhajícího hovoru přes interkom se hlasitost překrývané hudby, FM rádia a GPS snižuje. "
    "Je-li řízení hlasitosti Backdrop Audio zapnuté, hlasitost překrývaného zvuku se během hovoru "
    "přes interkom nesnižuje.",
    "[Zarządzanie głośnością Backdrop Audio]\n"
    "Podczas trwającej rozmowy przez interkom głośność nakładanej muzyki, radia FM i GPS jest "
    "zmniejszana. Gdy zarządzanie głośnością Backdrop Audio jest włączone, głośność nakładanego "
    "dźwięku nie jest zmniejszana podczas rozmowy przez interkom.",
};

// A general description without options, levels or sample commands, so new commands do not make it
// out of date. It is about commands that the headset itself understands; waking the assistant of
// the phone by voice is the subject of kHelpVoiceAssistant. The language in which the commands
// must be spoken is explained by kHelpHeadsetLanguageCommand. The headings are singular in some
// languages and plural in Dutch, Russian, Finnish, Czech and Polish, following the label in each.
// The first sentence limits the use to certain operations, while the second speaks of hands-free
// control.
constexpr TextRow kHelpVoiceCommand = {
    "[Voice Command]\n"
    "The voice command of the headset allows you to operate certain operations by simply using your "
    "voice. You can control the headset completely handsfree using the voice recognition.",
    "[Commande vocale]\n"
    "La commande vocale du casque vous permet d'effectuer certaines opérations simplement avec votre "
    "voix. Grâce à la reconnaissance vocale, vous pouvez commander le casque entièrement en mains "
    "libres.",
    "[Sprachbefehl]\n"
    "Mit dem Sprachbefehl des Headsets können Sie bestimmte Funktionen allein mit Ihrer Stimme "
    "bedienen. Dank der Spracherkennung steuern Sie das Headset vollständig freihändig.",
    "[Comando vocale]\n"
    "Il comando vocale dell'auricolare consente di eseguire determinate operazioni semplicemente con "
    "la voce. Grazie al riconoscimento vocale è possibile controllare l'auricolare completamente a "
    "mani libere.",
    "[音声コマンド]\n"
    "ヘッドセットの音声コマンドを使用すると、声だけで特定の操作を行うことができます。音声認識により、ヘッドセットを完全にハンズフリーで操作できます。",
    "[음성 명령]\n"
    "헤드셋의 음성 명령을 사용하면 목소리만으로 특정 작업을 수행할 수 있습니다. 음성 인식을 사용하여 헤드셋을 완전히 핸즈프리로 제어할 수 있습니다.",
    "[Comando de voz]\n"
    "El comando de voz del auricular le permite realizar determinadas operaciones simplemente con la "
    "voz. Gracias al reconocimiento de voz, puede controlar el auricular totalmente en modo manos "
    "libres.",
    "[Spraakopdrachten]\n"
    "Met de spraakopdrachten van de headset kunt u bepaalde handelingen uitvoeren met alleen uw "
    "stem. Dankzij de spraakherkenning bedient u de headset volledig handsfree.",
    "[Голосовые команды]\n"
    "Голосовые команды гарнитуры позволяют выполнять некоторые действия только с помощью голоса. "
    "Благодаря распознаванию речи можно управлять гарнитурой полностью без помощи рук.",
    "[语音命令]\n"
    "耳机的语音命令让您只需用声音即可执行某些操作。借助语音识别，您可以完全免提地控制耳机。",
    "[Äänikomennot]\n"
    "Kuulokkeen äänikomentojen avulla voit suorittaa tiettyjä toimintoja pelkällä äänelläsi. "
    "Puheentunnistuksen ansiosta voit ohjata kuuloketta täysin handsfree.",
    "[Hlasové příkazy]\n"
    "Hlasové příkazy headsetu vám umožňují provádět některé operace pouze hlasem. Díky rozpoznávání "
    "hlasu můžete headset ovládat zcela bez použití rukou.",
    "[Polecenia głosowe]\n"
    "Polecenia głosowe zestawu słuchawkowego pozwalają wykonywać niektóre czynności samym głosem. "
    "Dzięki rozpoznawaniu mowy możesz sterować zestawem słuchawkowym całkowicie bez użycia rąk.",
};

// Own texts in French, German, Italian, Spanish and Dutch; English in the other languages.
constexpr TextRow kHelpEssConfiguration = {
    kHelpEssConfigurationEn,
    "[Configuration ESS]\n"
    "Dans le menu déroulant, sélectionnez le mode de fonctionnement souhaité.",
    "[ESS-Konfiguration]\n"
    "Wählen Sie im Dropdown-Menü die gewünschte Betriebsart.",
    "[Configurazione ESS]\n"
    "Selezionare dal menu a discesa la modalità di funzionamento desiderata.",
    kHelpEssConfigurationEn,
    kHelpEssConfigurationEn,
    "[Configuración ESS]\n"
    "Seleccione en el menú desplegable el modo de funcionamiento deseado.",
    "[ESS-configuratie]\n"
    "Selecteer in de vervolgkeuzelijst de gewenste werkingsmodus.",
    kHelpEssConfigurationEn,
    kHelpEssConfigurationEn,
    kHelpEssConfigurationEn,
    kHelpEssConfigurationEn,
    kHelpEssConfigurationEn,
};

// Own texts in French, German, Italian, Spanish and Dutch; English in the other languages.
constexpr TextRow kHelpEssSensitivity = {
    kHelpEssSensitivityEn,
    "[Sensibilité ESS]\n"
    "Niveau faible\u00A0: le feu stop ne s'active que si vous freinez fort.\n"
    "Niveau élevé\u00A0: le feu stop s'active même si vous freinez doucement.",
    "[ESS-Empfindlichkeit]\n"
    "Niedrige Stufe: Das Bremslicht wird nur bei starkem Bremsen aktiviert.\n"
    "Hohe Stufe: Das Bremslicht wird schon bei sanftem Bremsen aktiviert.",
    "[Sensibilità ESS]\n"
    "Livello basso: la luce di stop si attiva solo in caso di frenata brusca.\n"
    "Livello alto: la luce di stop si attiva anche con una frenata leggera.",
    kHelpEssSensitivityEn,
    kHelpEssSensitivityEn,
    "[Sensibilidad ESS]\n"
    "Nivel bajo: la luz de freno solo se activa si frena con fuerza.\n"
    "Nivel alto: la luz de freno se activa incluso si frena suavemente.",
    "[ESS-gevoeligheid]\n"
    "Laag niveau: het remlicht gaat alleen aan als u hard remt.\n"
    "Hoog niveau: het remlicht gaat al aan als u zacht remt.",
    kHelpEssSensitivityEn,
    kHelpEssSensitivityEn,
    kHelpEssSensitivityEn,
    kHelpEssSensitivityEn,
    kHelpEssSensitivityEn,
};

// Joins a help value to its text row. The position in the table below does the real work:
// SettingHelpText uses the number of the help as index and does not look at the value stored
// beside the text. The stored value serves the checks at compile time, which would otherwise have
// nothing to compare the position with.
struct HelpRow {
  // Must equal the entry's own position. RowsInOrder compares the two, and AllHelpShapesMatch
  // reads this value to ask how many label slots the text may have in some languages.
  SettingHelp help;
  // Points to a row of this file. The rows are constants at namespace scope, so their addresses
  // are fixed, may be used in a constexpr table and stay valid for the whole run; nothing has to
  // be released. The readers dereference it without a test, so an entry must not be left without a
  // row.
  const TextRow* text;
};

// 67 entries, numbers 0 to 66, in the order of SettingHelp. The size is taken from the entries,
// which is why RowsInOrder also has to check it. kHelpVideoModeLoop has no entry: it replaces the
// text at position 41 for newer firmware inside SettingHelpText. A new help needs a place here,
// the same place in kSettingHelpNames, and its row in both the AllRowsComplete list and kAllRows,
// where a row left out would go without the check for complete languages and would be missing from
// DeviceSettingTextRows.
constexpr HelpRow kHelpRows[] = {
    {SettingHelp::Plc, &kHelpPlc},
    {SettingHelp::HighQualityA2dp, &kHelpHighQualityA2dp},
    {SettingHelp::MicrophoneBoost, &kHelpMicrophoneBoost},
    {SettingHelp::Sidetone, &kHelpSidetone},
    {SettingHelp::NoiseShield, &kHelpNoiseShield},
    {SettingHelp::WhiteLed, &kHelpWhiteLed},
    {SettingHelp::AutoGainControl, &kHelpAutoGainControl},
    {SettingHelp::RadioTransmitGain, &kHelpRadioTransmitGain},
    {SettingHelp::Edr, &kHelpEdr},
    {SettingHelp::AudioChannelTimeout, &kHelpAudioChannelTimeout},
    {SettingHelp::MotionSensorSensitivity, &kHelpMotionSensorSensitivity},
    {SettingHelp::NavigationAppSupport, &kHelpNavigationAppSupport},
    {SettingHelp::AudioMixingFormat, &kHelpAudioMixingFormat},
    {SettingHelp::AudioMixingShort, &kHelpAudioMixingShort},
    {SettingHelp::BackdropSensitivityFormat, &kHelpBackdropSensitivityFormat},
    {SettingHelp::BackdropSensitivity, &kHelpBackdropSensitivity},
    {SettingHelp::VoiceAssistant, &kHelpVoiceAssistant},
    {SettingHelp::MicrophoneSensitivity, &kHelpMicrophoneSensitivity},
    {SettingHelp::AdvancedFeatures, &kHelpAdvancedFeatures},
    {SettingHelp::HeadsetLanguageCommand, &kHelpHeadsetLanguageCommand},
    {SettingHelp::UnitLanguage, &kHelpUnitLanguage},
    {SettingHelp::HeadsetLanguage, &kHelpHeadsetLanguage},
    {SettingHelp::ChannelSetting, &kHelpChannelSetting},
    {SettingHelp::AutoStartRecording, &kHelpAutoStartRecording},
    {SettingHelp::AudioBoost, &kHelpAudioBoost},
    {SettingHelp::HdSpeakerAccessory, &kHelpHdSpeakerAccessory},
    {SettingHelp::MicrophoneType, &kHelpMicrophoneType},
    {SettingHelp::Speakers, &kHelpSpeakers},
    {SettingHelp::EqualizerBands, &kHelpEqualizerBands},
    {SettingHelp::EqualizerPresets, &kHelpEqualizerPresets},
    {SettingHelp::EqualizerPresetsShort, &kHelpEqualizerPresetsShort},
    {SettingHelp::VoxSensitivity, &kHelpVoxSensitivity},
    {SettingHelp::VoxPhoneSensitivity, &kHelpVoxPhoneSensitivity},
    {SettingHelp::VoxSensitivityShort, &kHelpVoxSensitivityShort},
    {SettingHelp::VoxSensitivityLevels, &kHelpVoxSensitivityLevels},
    {SettingHelp::VoxPhone, &kHelpVoxPhone},
    {SettingHelp::HdIntercom, &kHelpHdIntercom},
    {SettingHelp::EightWayIntercom, &kHelpEightWayIntercom},
    {SettingHelp::VoicePrompt, &kHelpVoicePrompt},
    {SettingHelp::VoxIntercom, &kHelpVoxIntercom},
    {SettingHelp::PhotoMode, &kHelpPhotoMode},
    {SettingHelp::VideoMode, &kHelpVideoMode},
    {SettingHelp::VideoResolution, &kHelpVideoResolution},
    {SettingHelp::TimelapseInterval, &kHelpTimelapseInterval},
    {SettingHelp::VideoTaggingInterval, &kHelpVideoTaggingInterval},
    {SettingHelp::LoopRecordingInterval, &kHelpLoopRecordingInterval},
    {SettingHelp::VideoMicrophoneGain, &kHelpVideoMicrophoneGain},
    {SettingHelp::DateCaption, &kHelpDateCaption},
    {SettingHelp::SpeakerSoundRecording, &kHelpSpeakerSoundRecording},
    {SettingHelp::AutoCameraSleep, &kHelpAutoCameraSleep},
    {SettingHelp::AdaptiveVolume, &kHelpAdaptiveVolume},
    {SettingHelp::FmStationGuide, &kHelpFmStationGuide},
    {SettingHelp::HdVoice, &kHelpHdVoice},
    {SettingHelp::AudioSourcePriority, &kHelpAudioSourcePriority},
    {SettingHelp::AudioMixing, &kHelpAudioMixing},
    {SettingHelp::BackgroundAudio, &kHelpBackgroundAudio},
    {SettingHelp::BackgroundAudioMusicGps, &kHelpBackgroundAudioMusicGps},
    {SettingHelp::IntercomAudioMixing, &kHelpIntercomAudioMixing},
    {SettingHelp::RoutePromptPriority, &kHelpRoutePromptPriority},
    {SettingHelp::AutoOnOff, &kHelpAutoOnOff},
    {SettingHelp::AutoOff, &kHelpAutoOff},
    {SettingHelp::SimpleUserInterface, &kHelpSimpleUserInterface},
    {SettingHelp::GuestMode, &kHelpGuestMode},
    {SettingHelp::BackgroundAudioVolume, &kHelpBackgroundAudioVolume},
    {SettingHelp::VoiceCommand, &kHelpVoiceCommand},
    {SettingHelp::EssConfiguration, &kHelpEssConfiguration},
    {SettingHelp::EssSensitivity, &kHelpEssSensitivity},
};

// One row per help text, in the order of SettingHelp.
constexpr bool RowsInOrder() {
  // Goes by the number of SettingHelp values and not by the size of the table. If the table were
  // shorter, this loop would read past its end, which is not allowed while compiling, so the build
  // would stop even before the size test below. The loop runs at compile time as part of the
  // assertion and costs nothing in the program.
  for (int i = 0; i < kSettingHelpCount; ++i) {
    // Finds swapped, doubled and wrongly placed entries alike. If the first two entries changed
    // places, position 0 would hold HighQualityA2dp with the number 1, and the check would end
    // there with false. Without it the page would show the help of a neighbouring setting, with
    // nothing else to reveal the mistake.
    if (static_cast<int>(kHelpRows[i].help) != i) return false;
  }
  // Catches surplus entries at the end, which the loop does not reach: with 68 entries and 67
  // values, each of the first 67 would be in place and only the size would be wrong. Together with
  // the loop this makes position and help value the same thing, and SettingHelpText relies on
  // that.
  return std::size(kHelpRows) == kSettingHelpCount;
}
// Stops the build when a value is added to SettingHelp or moved there without the same change in
// kHelpRows. Since the test is done here, SettingHelpText needs no search and no comparison at run
// time.
static_assert(RowsInOrder(), "the help table follows SettingHelp");

// Every text has the English slots and line breaks in every language; only
// the four texts with the setting's name in some languages differ there.
constexpr bool AllHelpShapesMatch() {
  // Reads each text through the table, so a new help is checked as soon as it has an entry there.
  // The number of label slots is asked for by the help value and not by the position; RowsInOrder,
  // asserted above, makes sure that both mean the same. The first text that fails ends the check,
  // so several faulty rows come to light one build after the other.
  for (const HelpRow& row : kHelpRows) {
    // A missing "%s" would drop a name from the sentence, and a surplus one would ask for an
    // argument that the caller does not pass. Most texts have the same slots in all languages. The
    // exceptions write the name out in some columns and take it from the label table in others:
    // one slot for the noise shield, audio boost and HD intercom, two for VOX Intercom. The second
    // argument allows for those.
    if (!HelpRowShapeMatches(*row.text, LabelSlotCount(row.help))) return false;
  }
  // These three rows are not in kHelpRows, so the loop does not see them: the video help for newer
  // firmware and the two notes of the page. The 0 stands for no label slots. kDefaultLabel is left
  // out of this check, as it is a plain caption. A further text without a SettingHelp value has to
  // be added here by hand if its shape is to be compared.
  return HelpRowShapeMatches(kHelpVideoModeLoop, 0) && HelpRowShapeMatches(kNoteOnboardAudio, 0) &&
         HelpRowShapeMatches(kNoteRestart, 0);
}
// The check runs over the literals themselves while compiling, so a translation with a lost break
// or slot does not get as far as the page. The message does not name the row or the language;
// comparing the last edited text with its English column is the quickest way to find the place.
static_assert(AllHelpShapesMatch(), "a help text lost or gained a slot or a line break");

// Every text exists in all 13 languages.
static_assert(AllRowsComplete(kDefaultLabel,
                              kNoteOnboardAudio,
                              kNoteRestart,
                              kHelpPlc,
                              kHelpHighQualityA2dp,
                              kHelpMicrophoneBoost,
                              kHelpSidetone,
                              kHelpNoiseShield,
                              kHelpWhiteLed,
                              kHelpAutoGainControl,
                              kHelpRadioTransmitGain,
                              kHelpEdr,
                              kHelpAudioChannelTimeout,
                              kHelpMotionSensorSensitivity,
                              kHelpNavigationAppSupport,
                              kHelpAudioMixingFormat,
                              kHelpAudioMixingShort,
                              kHelpBackdropSensitivityFormat,
                              kHelpBackdropSensitivity,
                              kHelpVoiceAssistant,
                              kHelpMicrophoneSensitivity,
                              kHelpAdvancedFeatures,
                              kHelpHeadsetLanguageCommand,
                              kHelpUnitLanguage,
                              kHelpHeadsetLanguage,
                              kHelpChannelSetting,
                              kHelpAutoStartRecording,
                              kHelpAudioBoost,
                              kHelpHdSpeakerAccessory,
                              kHelpMicrophoneType,
                              kHelpSpeakers,
                              kHelpEqualizerBands,
                              kHelpEqualizerPresets,
                              kHelpEqualizerPresetsShort,
                              kHelpVoxSensitivity,
                              kHelpVoxPhoneSensitivity,
                              kHelpVoxSensitivityShort,
                              kHelpVoxSensitivityLevels,
                              kHelpVoxPhone,
                              kHelpHdIntercom,
                              kHelpEightWayIntercom,
                              kHelpVoicePrompt,
                              kHelpVoxIntercom,
                              kHelpPhotoMode,
                              kHelpVideoMode,
                              kHelpVideoResolution,
                              kHelpTimelapseInterval,
                              kHelpVideoTaggingInterval,
                              kHelpLoopRecordingInterval,
                              kHelpVideoMicrophoneGain,
                              kHelpDateCaption,
                              kHelpSpeakerSoundRecording,
                              kHelpAutoCameraSleep,
                              kHelpAdaptiveVolume,
                              kHelpFmStationGuide,
                              kHelpHdVoice,
                              kHelpAudioSourcePriority,
                              kHelpAudioMixing,
                              kHelpBackgroundAudio,
                              kHelpBackgroundAudioMusicGps,
                              kHelpIntercomAudioMixing,
                              kHelpRoutePromptPriority,
                              kHelpAutoOnOff,
                              kHelpAutoOff,
                              kHelpSimpleUserInterface,
                              kHelpGuestMode,
                              kHelpBackgroundAudioVolume,
                              kHelpVoiceCommand,
                              kHelpEssConfiguration,
                              kHelpEssSensitivity,
                              kHelpVideoModeLoop));

// Every row, for checks that read all texts of the page.
const TextRow* const kAllRows[] = {
    &kDefaultLabel,
    &kNoteOnboardAudio,
    &kNoteRestart,
    &kHelpPlc,
    &kHelpHighQualityA2dp,
    &kHelpMicrophoneBoost,
    &kHelpSidetone,
    &kHelpNoiseShield,
    &kHelpWhiteLed,
    &kHelpAutoGainControl,
    &kHelpRadioTransmitGain,
    &kHelpEdr,
    &kHelpAudioChannelTimeout,
    &kHelpMotionSensorSensitivity,
    &kHelpNavigationAppSupport,
    &kHelpAudioMixingFormat,
    &kHelpAudioMixingShort,
    &kHelpBackdropSensitivityFormat,
    &kHelpBackdropSensitivity,
    &kHelpVoiceAssistant,
    &kHelpMicrophoneSensitivity,
    &kHelpAdvancedFeatures,
    &kHelpHeadsetLanguageCommand,
    &kHelpUnitLanguage,
    &kHelpHeadsetLanguage,
    &kHelpChannelSetting,
    &kHelpAutoStartRecording,
    &kHelpAudioBoost,
    &kHelpHdSpeakerAccessory,
    &kHelpMicrophoneType,
    &kHelpSpeakers,
    &kHelpEqualizerBands,
    &kHelpEqualizerPresets,
    &kHelpEqualizerPresetsShort,
    &kHelpVoxSensitivity,
    &kHelpVoxPhoneSensitivity,
    &kHelpVoxSensitivityShort,
    &kHelpVoxSensitivityLevels,
    &kHelpVoxPhone,
    &kHelpHdIntercom,
    &kHelpEightWayIntercom,
    &kHelpVoicePrompt,
    &kHelpVoxIntercom,
    &kHelpPhotoMode,
    &kHelpVideoMode,
    &kHelpVideoResolution,
    &kHelpTimelapseInterval,
    &kHelpVideoTaggingInterval,
    &kHelpLoopRecordingInterval,
    &kHelpVideoMicrophoneGain,
    &kHelpDateCaption,
    &kHelpSpeakerSoundRecording,
    &kHelpAutoCameraSleep,
    &kHelpAdaptiveVolume,
    &kHelpFmStationGuide,
    &kHelpHdVoice,
    &kHelpAudioSourcePriority,
    &kHelpAudioMixing,
    &kHelpBackgroundAudio,
    &kHelpBackgroundAudioMusicGps,
    &kHelpIntercomAudioMixing,
    &kHelpRoutePromptPriority,
    &kHelpAutoOnOff,
    &kHelpAutoOff,
    &kHelpSimpleUserInterface,
    &kHelpGuestMode,
    &kHelpBackgroundAudioVolume,
    &kHelpVoiceCommand,
    &kHelpEssConfiguration,
    &kHelpEssSensitivity,
    &kHelpVideoModeLoop,
};


}  // namespace

// Connects the names by which a help can be asked for with the SettingHelp values. It is read in
// two ways: FindSettingHelp searches it by name, where the order does not matter, and
// SettingHelpNameOf takes the entry at the position of the value, where it does. The entries must
// therefore stay in the order of SettingHelp, with position 0 for Plc and 66 for EssSensitivity.
// RowsInOrder looks at kHelpRows and not at this table. The fixed size rejects a surplus entry at
// compile time; entries left out would be empty ones at the end.
const SettingHelpName kSettingHelpNames[kSettingHelpCount] = {
    {"GetStrHelpPlc", SettingHelp::Plc},
    {"GetStrHelpHighQualityA2dp", SettingHelp::HighQualityA2dp},
    {"GetStrHelpMicrophoneBoost", SettingHelp::MicrophoneBoost},
    {"GetStrHelpSidetone", SettingHelp::Sidetone},
    {"GetStrHelpNoiseShield", SettingHelp::NoiseShield},
    {"GetStrHelpWhiteLed", SettingHelp::WhiteLed},
    {"GetStrHelpAutoGainControl", SettingHelp::AutoGainControl},
    {"GetStrHelpRadioTransmitGain", SettingHelp::RadioTransmitGain},
    {"GetStrHelpEdr", SettingHelp::Edr},
    {"GetStrHelpAudioChannelTimeout", SettingHelp::AudioChannelTimeout},
    {"GetStrHelpMotionSensorSensitivity", SettingHelp::MotionSensorSensitivity},
    {"GetStrHelpNavigationAppSupport", SettingHelp::NavigationAppSupport},
    {"GetStrHelpAudioMixingFormat", SettingHelp::AudioMixingFormat},
    {"GetStrHelpAudioMixingShort", SettingHelp::AudioMixingShort},
    {"GetStrHelpBackdropSensitivityFormat", SettingHelp::BackdropSensitivityFormat},
    {"GetStrHelpBackdropSensitivity", SettingHelp::BackdropSensitivity},
    {"GetStrHelpVoiceAssistant", SettingHelp::VoiceAssistant},
    {"GetStrHelpMicrophoneSensitivity", SettingHelp::MicrophoneSensitivity},
    {"GetStrHelpAdvancedFeatures", SettingHelp::AdvancedFeatures},
    {"GetStrHelpHeadsetLanguageCommand", SettingHelp::HeadsetLanguageCommand},
    {"GetStrHelpUnitLanguage", SettingHelp::UnitLanguage},
    {"GetStrHelpHeadsetLanguage", SettingHelp::HeadsetLanguage},
    {"GetStrHelpChannelSetting", SettingHelp::ChannelSetting},
    {"GetStrHelpAutoStartRecording", SettingHelp::AutoStartRecording},
    {"GetStrHelpAudioBoost", SettingHelp::AudioBoost},
    {"GetStrHelpHdSpeakerAccessory", SettingHelp::HdSpeakerAccessory},
    {"GetStrHelpMicrophoneType", SettingHelp::MicrophoneType},
    {"GetStrHelpSpeakers", SettingHelp::Speakers},
    {"GetStrHelpEqualizerBands", SettingHelp::EqualizerBands},
    {"GetStrHelpEqualizerPresets", SettingHelp::EqualizerPresets},
    {"GetStrHelpEqualizerPresetsShort", SettingHelp::EqualizerPresetsShort},
    {"GetStrHelpVoxSensitivity", SettingHelp::VoxSensitivity},
    {"GetStrHelpVoxPhoneSensitivity", SettingHelp::VoxPhoneSensitivity},
    {"GetStrHelpVoxSensitivityShort", SettingHelp::VoxSensitivityShort},
    {"GetStrHelpVoxSensitivityLevels", SettingHelp::VoxSensitivityLevels},
    {"GetStrHelpVoxPhone", SettingHelp::VoxPhone},
    {"GetStrHelpHdIntercom", SettingHelp::HdIntercom},
    {"GetStrHelpEightWayIntercom", SettingHelp::EightWayIntercom},
    {"GetStrHelpVoicePrompt", SettingHelp::VoicePrompt},
    {"GetStrHelpVoxIntercom", SettingHelp::VoxIntercom},
    {"GetStrHelpPhotoMode", SettingHelp::PhotoMode},
    {"GetStrHelpVideoMode", SettingHelp::VideoMode},
    {"GetStrHelpVideoResolution", SettingHelp::VideoResolution},
    {"GetStrHelpTimelapseInterval", SettingHelp::TimelapseInterval},
    {"GetStrHelpVideoTaggingInterval", SettingHelp::VideoTaggingInterval},
    {"GetStrHelpLoopRecordingInterval", SettingHelp::LoopRecordingInterval},
    {"GetStrHelpVideoMicrophoneGain", SettingHelp::VideoMicrophoneGain},
    {"GetStrHelpDateCaption", SettingHelp::DateCaption},
    {"GetStrHelpSpeakerSoundRecording", SettingHelp::SpeakerSoundRecording},
    {"GetStrHelpAutoCameraSleep", SettingHelp::AutoCameraSleep},
    {"GetStrHelpAdaptiveVolume", SettingHelp::AdaptiveVolume},
    {"GetStrHelpFmStationGuide", SettingHelp::FmStationGuide},
    {"GetStrHelpHdVoice", SettingHelp::HdVoice},
    {"GetStrHelpAudioSourcePriority", SettingHelp::AudioSourcePriority},
    {"GetStrHelpAudioMixing", SettingHelp::AudioMixing},
    {"GetStrHelpBackgroundAudio", SettingHelp::BackgroundAudio},
    {"GetStrHelpBackgroundAudioMusicGps", SettingHelp::BackgroundAudioMusicGps},
    {"GetStrHelpIntercomAudioMixing", SettingHelp::IntercomAudioMixing},
    {"GetStrHelpRoutePromptPriority", SettingHelp::RoutePromptPriority},
    {"GetStrHelpAutoOnOff", SettingHelp::AutoOnOff},
    {"GetStrHelpAutoOff", SettingHelp::AutoOff},
    {"GetStrHelpSimpleUserInterface", SettingHelp::SimpleUserInterface},
    {"GetStrHelpGuestMode", SettingHelp::GuestMode},
    {"GetStrHelpBackgroundAudioVolume", SettingHelp::BackgroundAudioVolume},
    {"GetStrHelpVoiceCommand", SettingHelp::VoiceCommand},
    {"GetStrHelpEssConfiguration", SettingHelp::EssConfiguration},
    {"GetStrHelpEssSensitivity", SettingHelp::EssSensitivity},
};

// Takes the caption from the column of the language. It is returned as a string of its own, so the
// caller may keep or change it without touching the table. The caption needs no arguments and goes
// straight to the button.
std::string DefaultLabel(int nLanguage) { return GetText(kDefaultLabel, nLanguage); }

namespace {

// Gain level words of the languages whose option words are too wide for the
// radio model's gain buttons.
struct ShortGainLevels {
  // A number as UiLanguageIndex returns it, such as LANG_RUSSIAN. It is compared with the
  // converted language and not with the raw value passed by the caller, so entries must be written
  // with these constants.
  int nLanguage;
  // Low, medium and high in this order; the index is the number of the button. The same order
  // holds for kTransmitGains, so position 0 belongs to gain 12, position 1 to 15 and position 2 to
  // 17. Changing the order in one place would label a button with the wrong gain.
  std::array<const char*, 3> words;
};

// Two languages have their own words; the others use the shared table of option words. The help
// text kHelpRadioTransmitGain quotes these same words in its Russian and Polish columns, in
// brackets after the microphone gain. Whoever changes a word here must change it there too, or the
// help will speak of buttons that are not on the page. A further language with wide words can be
// added as one more line, and GainButtonCaption will find it without a change.
constexpr ShortGainLevels kShortGainLevels[] = {
    {LANG_RUSSIAN, {"Низк.", "Средн.", "Высок."}},
    {LANG_POLISH, {"Niski", "Średni", "Wysoki"}},  // of the level (poziom)
};

}  // namespace

// Looks for short words of the language first and falls back on the shared table of option words.
// Button 1 gives "Средн." in Russian and "Średni" in Polish; in English the loop finds nothing and
// the word comes from g_strLowMediumHigh. The short words serve these buttons alone, so the option
// lists of the page go on showing the full ones.
std::string GainButtonCaption(int nIndex, int nLanguage) {
  // A plain search is enough for a table of two lines. Each language stands in it once, so at most
  // one entry can match and the order of the lines has no effect on the result.
  for (const ShortGainLevels& s : kShortGainLevels) {
    // The range test comes before the access because operator[] of std::array does not check its
    // index; -1 converted to std::size_t would be a huge position. An index outside 0 to 2 is not
    // answered here even for Russian or Polish: the loop runs out and the shared table receives
    // it. The language is converted by UiLanguageIndex before comparing, so values that stand for
    // the same language lead to the same words.
    if (s.nLanguage == UiLanguageIndex(nLanguage) && nIndex >= 0 && nIndex < 3) return s.words[std::size_t(nIndex)];
  }
  // Receives the language as the caller passed it, not converted as in the loop, and also an index
  // that the test above has turned down. The language comes first and the index second, the
  // reverse of this function's own parameters, and since both are int the compiler would not
  // notice if they were swapped.
  return g_strLowMediumHigh.At(nLanguage, nIndex);
}

// Puts the word for seconds in front of the allowed range of the time-out field. The figures 3 and
// 60 are written into the text and are the same as kTimeoutMin and kTimeoutMax; they are not
// derived from them, so a changed limit has to be changed here as well or the label will promise
// another range than the constants. The bracketed part is the same in every language and only the
// unit word is translated. The help for the time-out names 5 seconds as the default, which lies
// inside this range.
std::string TimeoutRangeLabel(int nLanguage) { return FormatText("%s (3 ~ 60)", {GetStrSeconds(nLanguage)}); }

// Gives the note that stands under the enhanced data rate row, which is the reason for that row's
// second line in the layouts with kLegacyEdrNote. The text has no slot, as AllHelpShapesMatch
// makes sure, so it can be shown without going through FormatText.
std::string NoteOnboardAudioText(int nLanguage) { return GetText(kNoteOnboardAudio, nLanguage); }

// Gives the full note, whatever room the page has. Shortening it to one line is left to the page,
// which needs the complete text again for its "..." button. This function must therefore not cut
// anything.
std::string NoteRestartText(int nLanguage) { return GetText(kNoteRestart, nLanguage); }

// Finds the text of a help in three steps: reject values outside the table, give the video help
// for newer firmware its own row, and otherwise take the row at the position of the value. Of the
// slots, only the one for the support address is filled here. Other texts come back with their
// "%s" still in them, for a model's display name, a setting's name or the radio's name, and the
// caller has to fill those before showing them. The device is asked for its firmware version and
// for nothing else.
std::string SettingHelpText(SettingHelp help, int nLanguage, const CDeviceProfile& device) {
  // The number serves as the index into kHelpRows and for the range test. An enum can hold a
  // number without a named value, for instance after a cast from an int, so having the type
  // SettingHelp does not make the index valid by itself.
  const int i = static_cast<int>(help);
  // Must stand before the table is read. Valid numbers go from 0 to 66; for -1 or 67 the caller
  // gets an empty string and no error, so an empty help text on the page points to a wrong value.
  // No row of the table can cause it, as the rows are asserted to be complete.
  if (i < 0 || i >= kSettingHelpCount) return {};
  // The one place where the firmware decides about a help text. 1.9 goes on to the table and gets
  // the two-mode text; 2.0 and later get the text with loop recording. The help is compared first,
  // so for other helps the version is not read at all. This return has to come before the look-up
  // below, because the table holds the older text under the same SettingHelp value. In Polish both
  // rows contain the same string.
  if (help == SettingHelp::VideoMode && device.CompareVersion(2, 0) >= 0) return GetText(kHelpVideoModeLoop, nLanguage);
  // Relies on RowsInOrder: position and help value are the same, so no search is needed.
  // SettingHelp::Edr, for example, has the number 8, and kHelpRows[8] points to kHelpEdr. GetText
  // then picks the language from that row. The pointer is used without a test, which is right as
  // long as each entry of the table names a row.
  const std::string text = GetText(*kHelpRows[i].text, nLanguage);
  // Each column of kHelpEdr has exactly one "%s", and one argument is passed for it. Filling it
  // here means that callers do not have to know the address and cannot forget it, and that the
  // address stands in the thirteen texts only as a slot. A second slot in the translations would
  // need a second argument here.
  if (help == SettingHelp::Edr) return FormatText(text, {kSupportEmailAddress});
  // Some of these texts are finished and some still contain slots. VOX Intercom in Japanese, for
  // instance, comes back with two, for which HelpLabelArguments supplies the names; the motion
  // sensor text has one for the model's display name in every language. Showing the string
  // directly would put a bare "%s" on the screen in such cases.
  return text;
}

// Turns a name into a help value, first through the table of proper names and then through the
// aliases. The result is empty when neither knows the name, so callers can tell an unknown name
// from Plc, whose value is 0. The search goes through the entries one by one, which is cheap
// enough for 67 names and leaves the order of the table to SettingHelpNameOf.
std::optional<SettingHelp> FindSettingHelp(std::string_view name) {
  // The proper names come first, so a name that stood in both tables would give the help of this
  // one. The aliases can therefore add names but cannot redirect an existing one.
  for (const SettingHelpName& entry : kSettingHelpNames) {
    // The whole name has to agree, including capitals and the prefix: "GetStrHelpPlc" is found,
    // "Plc" or "getstrhelpplc" is not. Names that begin alike, such as the two for the backdrop
    // sensitivity with and without "Format", are kept apart for the same reason.
    if (entry.name == name) return entry.help;
  }
  // A second table of names leads to the same set of help values, so several names may give one
  // text without a row being doubled. A help found through an alias does not remember it: passing
  // the result to SettingHelpNameOf gives the proper name of the value, which is then another
  // string than the one searched for.
  for (const SettingHelpName& entry : kSettingHelpAliases) {
    // The value found is used as it stands in the alias table; the first matching alias wins. As
    // with the proper names, capitals count and a part of a name is not enough.
    if (entry.name == name) return entry.help;
  }
  // An unknown name is a normal result and not an error. The empty optional must be tested before
  // its value is used; falling back on a default help instead would show the text of a wrong
  // setting.
  return std::nullopt;
}

// The reverse of FindSettingHelp for the proper names: looking up "GetStrHelpEdr" and passing the
// result here gives the same string again. Aliases are never returned. The view points to a string
// in static memory, so it stays valid after the call and needs no copy.
std::string_view SettingHelpNameOf(SettingHelp help) {
  // Converted for the same reason as in SettingHelpText: the number is both the index and the
  // value to be tested, and a cast can produce one that lies outside the table.
  const int i = static_cast<int>(help);
  // Reads by position without comparing the help stored in the entry, which is why
  // kSettingHelpNames has to keep the order of SettingHelp. Outside 0 to 66 the result is an empty
  // view, which equals no name of the table.
  return (i >= 0 && i < kSettingHelpCount) ? kSettingHelpNames[i].name : std::string_view();
}

// Supplies the setting names for the four helps that take them from the label table in Japanese,
// Korean, Russian, Chinese, Finnish, Czech and Polish. The language decides which label is
// returned, not how many: English gets one argument for the noise shield too, although its text
// has the name written out and no slot. Callers must therefore be able to pass more arguments than
// the text uses. The number of arguments has to agree with the slots in the seven columns, which
// the shape check compares through LabelSlotCount.
std::vector<std::string> HelpLabelArguments(SettingHelp help, int nLanguage) {
  // Goes by the help value alone. A text that changes from a written name to a slot needs a case
  // here; otherwise the default gives nothing and the slot stays open. The language is used
  // directly as the index into the label tables, without the conversion by UiLanguageIndex that
  // GainButtonCaption does.
  switch (help) {
    // One name for one slot, the bracketed heading. The body of kHelpAudioBoost says "this
    // function" in the columns with a slot, or has no subject, and so needs no second argument.
    // Taking the heading from the label table keeps help and row alike when the label changes.
    case SettingHelp::AudioBoost: return {g_strSettingAudioBoost[nLanguage]};
    // Here too the slot is the heading alone. The body of kHelpHdIntercom speaks of the function
    // and of the coupled intercom without using the setting's name.
    case SettingHelp::HdIntercom: return {g_strSettingHdIntercom[nLanguage]};
    // The label comes from the table for noise reduction, though the help is called NoiseShield:
    // the two names stand for one setting. In the six columns without a slot, English among them,
    // the heading carries the trademarked name as fixed text, so changing this label table does
    // not change their help.
    case SettingHelp::NoiseShield: return {g_strSettingNoiseReduction[nLanguage]};
    // The same label twice, because these texts use the name in the heading and again at the start
    // of the body. Slots are filled in order and each takes an argument of its own, so with a
    // single one the second "%s" would have nothing to take. In Japanese both slots lie at the
    // start of a line; Russian, Finnish, Czech and Polish put quotation marks around the second.
    case SettingHelp::VoxIntercom: return {g_strSettingVoxIntercom[nLanguage], g_strSettingVoxIntercom[nLanguage]};
    // An empty list does not mean that the text has no slots. The radio gain, time-out and motion
    // sensor texts expect the model's display name, the navigation, mixing and camera texts other
    // names, and the EDR text has already received its address in SettingHelpText. For those the
    // caller has to find the arguments by itself.
    default: return {};
  }
}

// Gives read access to the 71 rows of the page: the button caption, the two notes, the 67 help
// texts and the video help for newer firmware. The span refers to a constant array with static
// lifetime, so it stays valid for the whole run and copies nothing. Walking through it reaches
// texts that no SettingHelp value leads to, such as kDefaultLabel. The order is that of kAllRows
// and its positions are not help numbers: the caption and the two notes come first, so Plc, number
// 0, stands at position 3.
std::span<const TextRow* const> DeviceSettingTextRows() { return kAllRows; }
