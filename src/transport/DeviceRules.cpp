/*
 * Generates the udev rules that let the user at the seat open the known devices, and words the
 * message that sends a user to that rules file. The rules are built purely as text from the
 * product id tables: one rule per HID product id, then one per USB product id, in normal and in
 * switched mode. Nothing is written to disk here. The message and the install path share one
 * source, so the user is told the path that GetDeviceRulesPath returns.
 */
#include "transport/DeviceRules.h"

#include <cstdio>

#include "text/Format.h"
#include "text/Language.h"
#include "transport/KnownDevices.h"

namespace {

// udev compares ids as text, and the kernel shows them as four lowercase hex digits, so padding
// and case both matter: 0x0A5 must become "00a5". A uint16_t never needs more than four digits,
// which with the terminator fit the buffer.
std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

constexpr TextRow kHidAccessDenied = {
    "The device was found but cannot be opened: permission denied. Install the device rules file "
    "%s, then unplug the device and connect it again.",
    "L'appareil a été trouvé mais ne peut pas être ouvert\u00A0: autorisation refusée. Installez le "
    "fichier de règles des appareils %s, puis débranchez l'appareil et reconnectez-le.",
    "Das Gerät wurde gefunden, kann aber nicht geöffnet werden: Zugriff verweigert. Installieren "
    "Sie die Geräteregeldatei %s, trennen Sie dann das Gerät und schließen Sie es erneut an.",
    "Il dispositivo è stato trovato ma non può essere aperto: autorizzazione negata. Installare il "
    "file di regole del dispositivo %s, quindi scollegare il dispositivo e ricollegarlo.",
    "デバイスは見つかりましたが、開けません：アクセスが拒否されました。デバイスのルールファイル "
    "%s をインストールしてから、デバイスを取り外して再度接続してください。",
    "장치를 찾았지만 열 수 없습니다: 권한이 거부되었습니다. 장치 규칙 파일 %s을(를) 설치한 다음 "
    "장치를 분리했다가 다시 연결하십시오.",
    "Se ha encontrado el dispositivo, pero no se puede abrir: permiso denegado. Instale el archivo de "
    "reglas de dispositivo %s y, a continuación, desconecte el dispositivo y vuelva a conectarlo.",
    "Het apparaat is gevonden, maar kan niet worden geopend: toegang geweigerd. Installeer het "
    "apparaatregelbestand %s, koppel het apparaat daarna los en sluit het opnieuw aan.",
    "Устройство найдено, но его не удаётся открыть: доступ запрещён. Установите файл правил "
    "устройства %s, затем отключите устройство и подключите его снова.",
    "已找到设备，但无法打开：权限被拒绝。请安装设备规则文件 %s，然后拔下设备并重新连接。",
    "Laite löytyi, mutta sitä ei voi avata: käyttöoikeus evätty. Asenna laitesääntötiedosto %s, "
    "irrota sitten laite ja liitä se uudelleen.",
    "Zařízení bylo nalezeno, ale nelze je otevřít: přístup odepřen. Nainstalujte soubor pravidel "
    "zařízení %s, poté zařízení odpojte a znovu připojte.",
    "Urządzenie zostało znalezione, ale nie można go otworzyć: odmowa dostępu. Zainstaluj plik "
    "reguł urządzenia %s, a następnie odłącz urządzenie i podłącz je ponownie.",
};

// Every text exists in all 13 languages.
static_assert(AllRowsComplete(kHidAccessDenied));

// Rows listed here reach the translation checks; a new row also belongs in the static_assert
// above.
const TextRow* const kAllRows[] = {
    &kHidAccessDenied,
};

}  // namespace

// The path is a macro fixed when the program is built, not looked up at run time.
std::string GetDeviceRulesPath() { return ODM_DEVICE_RULES_PATH; }

std::string BuildDeviceRules(uint16_t vendorId) {
  const std::string vendor = Hex4(vendorId);
  std::string rules =
      "# Device access for the Orvalis Device Manager. Generated from the program's\n"
      "# table of known devices; edits are lost when it is generated again.\n"
      "# The user at the seat may open the maker's devices (vendor id " + vendor + "):\n"
      "# their HID interfaces, and the USB devices in normal and\n"
      "# firmware-management mode.\n"
      "\n"
      "# HID interfaces\n";
  for (uint16_t productId : KnownHidProductIds()) {
    // ATTRS, with the S, also searches the parent devices. It is needed because the hidraw node
    // has no idVendor or idProduct itself; they belong to the USB device above it.
    rules += "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"" + vendor + "\", ATTRS{idProduct}==\"" +
             Hex4(productId) + "\", TAG+=\"uaccess\"\n";
  }
  // Here the rule matches the USB device itself, so ATTR without the S is enough. The DEVTYPE test
  // keeps the rule off the device's interfaces, which are in the usb subsystem too.
  const auto usbRule = [&vendor](uint16_t productId) {
    return "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"" + vendor +
           "\", ATTR{idProduct}==\"" + Hex4(productId) + "\", TAG+=\"uaccess\"\n";
  };
  rules += "\n# USB devices\n";
  for (uint16_t productId : KnownUsbProductIds()) rules += usbRule(productId);
  rules += "\n# USB devices switched to firmware-management mode over HID\n";
  for (uint16_t productId : KnownSwitchedUsbProductIds()) rules += usbRule(productId);
  return rules;
}

std::string GetStrHidAccessDenied(int nLanguage) {
  // The %s in the picked translation is replaced by the rules file's full path.
  return FormatText(PickText(kHidAccessDenied, nLanguage), {GetDeviceRulesPath()});
}

std::span<const TextRow* const> DeviceRulesTextRows() { return kAllRows; }
