#include "restore/RestorePageTexts.h"

#include "text/Language.h"

// Columns: English, French, German, Italian, Japanese, Korean, Spanish,
// Dutch, Russian, Chinese, Finnish, Czech, Polish. "Backup firmware" as the
// firmware texts of the same language write it.
namespace {

constexpr TextRow kBackupInfoTitle = {
    "Backup Firmware Information",
    "Informations sur le micrologiciel de sauvegarde",
    "Informationen zur Sicherungs-Firmware",
    "Informazioni sul firmware di backup",
    "バックアップファームウェア情報",
    "백업 펌웨어 정보",
    "Información del firmware de copia de seguridad",
    "Informatie over de back-upfirmware",
    "Сведения о резервной прошивке",
    "备份固件信息",
    "Varmuuskopiolaiteohjelmiston tiedot",
    "Informace o záložním firmwaru",
    "Informacje o zapasowym oprogramowaniu sprzętowym",
};

constexpr TextRow kNotBackedUp = {
    "Not backed up",
    "Non sauvegardé",
    "Nicht gesichert",
    "Non incluso nel backup",
    "バックアップなし",
    "백업되지 않음",
    "Sin copia de seguridad",
    "Geen back-up",
    "Нет в резервной копии",
    "未备份",
    "Ei varmuuskopioitu",
    "Nezálohováno",
    "Brak kopii zapasowej",
};

// Every text exists in all 13 languages.
static_assert(AllRowsComplete(kBackupInfoTitle, kNotBackedUp));

const TextRow* const kAllRows[] = {&kBackupInfoTitle, &kNotBackedUp};

}  // namespace

std::string GetStrBackupInfoTitle(int nLanguage) { return GetText(kBackupInfoTitle, nLanguage); }
std::string GetStrNotBackedUp(int nLanguage) { return GetText(kNotBackedUp, nLanguage); }

std::span<const TextRow* const> RestorePageTextRows() { return kAllRows; }
