// Names and defaults of the stored settings.
#pragma once

namespace tolvarin::settings {

inline constexpr const char* kOrganisation = "Ostmere";
inline constexpr const char* kApplication = "Tolvarin";

inline constexpr const char* kLanguage = "Language";
inline constexpr const char* kMainLeft = "MainLeft";
inline constexpr const char* kMainTop = "MainTop";
inline constexpr const char* kAdvOptions = "AdvOptions";
inline constexpr const char* kTCSBin = "TCSBin";
inline constexpr const char* kTCSTxt = "TCSTxt";
inline constexpr const char* kTPTBin = "TPTBin";
inline constexpr const char* kTPTTxt = "TPTTxt";
inline constexpr const char* kCleanNames = "CleanNames";
inline constexpr const char* kAutoEdit = "AutoEdit";
inline constexpr const char* kBinFile = "BinFile";
inline constexpr const char* kButton1Name = "Button1Name";
inline constexpr const char* kButton1File = "Button1File";
inline constexpr const char* kButton1Param = "Button1Param";
inline constexpr const char* kButton1PrgDir = "Button1PrgDir";
inline constexpr const char* kButton2Name = "Button2Name";
inline constexpr const char* kButton2File = "Button2File";
inline constexpr const char* kButton2Param = "Button2Param";
inline constexpr const char* kButton2PrgDir = "Button2PrgDir";
inline constexpr const char* kKnownIDLocations = "KnownIDLocations";
inline constexpr const char* kAutoCheckInterval = "AutoCheckInterval";
inline constexpr const char* kAutoCheckLast = "AutoCheckLast";
inline constexpr const char* kComPort = "ComPort";
inline constexpr const char* kComSpeed = "ComSpeed";
inline constexpr const char* kCom4Port = "Com4Port";
// The Receiver I/O window's "Device" choice: the adapter's /dev/serial/by-id name (or the
// device path of a port without one); empty while a "Com" option is the choice.
inline constexpr const char* kPortDevice = "PortDevice";
inline constexpr const char* kWarning = "Warning";
// Not a registry value of the original layout: on this platform "COM" + n opens
// ComDevice + n when set (for example /dev/ttyUSB), otherwise /dev/ttyS + (n - 1).
inline constexpr const char* kComDevice = "ComDevice";
// "Verify reads" of the Receiver I/O window's read mode: "1" reads every chunk until two reads
// agree.
inline constexpr const char* kVerifyReads = "VerifyReads";
// "Read first (backup, skip unchanged)" of the write mode: "1" reads each selected segment
// before the write, keeps it as a backup and leaves the unchanged ones alone.
inline constexpr const char* kReadFirst = "ReadFirst";
// "Export text as UTF-8" of the Configuration window: "1" writes list texts as UTF-8 instead of
// the receiver's bytes.
inline constexpr const char* kExportUtf8 = "ExportUtf8";
// Not a registry value of the original layout either: the update site's base address, where
// "Version.inf" is fetched from.
inline constexpr const char* kUpdateAddress = "UpdateAddress";

// Defaults for empty values.
inline constexpr const char* kDefaultLanguage = "INTERNAL";
inline constexpr const char* kDefaultTCSBin = "TCS";
inline constexpr const char* kDefaultTCSTxt = "TCS.txt";
inline constexpr const char* kDefaultTPTBin = "TPT";
inline constexpr const char* kDefaultTPTTxt = "TPT.txt";
inline constexpr const char* kDefaultButtonCaption = "...";
inline constexpr const char* kDefaultKnownIDLocations =
    "1560029,1567857,1536149,1507285,1520893,1496945,1511417,1521093,1540477";
inline constexpr const char* kDefaultAutoCheckInterval = "7";
inline constexpr const char* kDefaultAutoCheckLast = "0";
inline constexpr const char* kDefaultCom4Port = "4";
inline constexpr const char* kDefaultUpdateAddress = "https://updates.example.org/Tolvarin/";

}  // namespace tolvarin::settings
