#include "serial/port_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "core/text_format.h"

namespace tolvarin::serial {
namespace fs = std::filesystem;
namespace {

// The families of serial devices, USB adapters first: that is where the receiver usually is.
constexpr const char* kFamilies[] = {"ttyUSB", "ttyACM", "ttyS"};

// The family's place and the number after it; nothing for any other tty.
bool SortKey(const std::string& name, int& family, long& number) {
  for (int f = 0; f < 3; ++f) {
    const std::string prefix = kFamilies[f];
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) {
          return c >= '0' && c <= '9';
        }))
      return false;
    family = f;
    number = std::stol(digits);
    return true;
  }
  return false;
}

// One line of a sysfs attribute, trimmed; empty when there is none.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return Trim(line);
}

// The driver bound to the tty's device. Newer kernels put the serial core's own port and
// controller devices (bus serial-base) between a UART and its driver; those are passed over.
std::string DriverOf(const fs::path& device) {
  std::error_code ec;
  fs::path p = fs::canonical(device, ec);
  for (int up = 0; !ec && up < 3 && !p.empty(); ++up, p = p.parent_path()) {
    const fs::path target = fs::read_symlink(p / "driver", ec);
    if (ec) return {};
    if (target.parent_path().parent_path().filename() != "serial-base")
      return target.filename().string();
  }
  return {};
}

// The USB device (the folder with idVendor) a few levels above the tty's device, if any.
fs::path UsbDeviceOf(const fs::path& device) {
  std::error_code ec;
  fs::path p = fs::canonical(device, ec);
  if (ec) return {};
  for (int up = 0; up < 4 && !p.empty() && p != p.root_path(); ++up, p = p.parent_path())
    if (fs::exists(p / "idVendor", ec)) return p;
  return {};
}

// by-id links by the canonical device they lead to.
std::vector<std::pair<fs::path, fs::path>> ByIdLinks(const std::string& dev) {
  std::vector<std::pair<fs::path, fs::path>> links;
  std::error_code ec;
  for (fs::directory_iterator it(dev + "/serial/by-id", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code ec2;
    const fs::path target = fs::canonical(it->path(), ec2);
    if (!ec2) links.emplace_back(target, it->path());
  }
  std::sort(links.begin(), links.end());
  return links;
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string PortInfo::byIdName() const {
  return byId.empty() ? std::string() : fs::path(byId).filename().string();
}

std::string PortInfo::caption() const {
  std::string what;
  if (usb) {
    what = vendor;
    if (!model.empty()) what += (what.empty() ? "" : " ") + model;
    if (what.empty()) what = "USB serial adapter " + vendorId + ":" + productId;
    if (!serial.empty()) what += " (" + serial + ")";
  } else {
    what = "built-in serial port";
    if (!driver.empty()) what += " (" + driver + ")";
  }
  return name + " - " + what;
}

std::vector<PortInfo> ListPorts(const PortRoots& roots) {
  std::vector<std::tuple<int, long, PortInfo>> found;
  const auto byId = ByIdLinks(roots.dev);
  std::error_code ec;
  for (fs::directory_iterator it(roots.sysfs + "/class/tty", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    int family = 0;
    long number = 0;
    if (!SortKey(name, family, number)) continue;
    const fs::path cls = it->path();
    std::error_code ec2;
    // A tty without a device behind it is virtual; one without a node cannot be opened.
    if (!fs::exists(cls / "device", ec2)) continue;
    const fs::path node = roots.dev + "/" + name;
    if (!fs::exists(node, ec2)) continue;
    // The kernel keeps ttyS places for legacy UARTs that are not there; their type is 0.
    if (family == 2 && Attribute(cls / "type") == "0") continue;

    PortInfo p;
    p.name = name;
    p.device = node.string();
    p.driver = DriverOf(cls / "device");
    const fs::path usbDevice = UsbDeviceOf(cls / "device");
    if (!usbDevice.empty()) {
      p.usb = true;
      p.vendor = Attribute(usbDevice / "manufacturer");
      p.model = Attribute(usbDevice / "product");
      p.serial = Attribute(usbDevice / "serial");
      p.vendorId = Attribute(usbDevice / "idVendor");
      p.productId = Attribute(usbDevice / "idProduct");
    }
    const fs::path real = fs::canonical(node, ec2);
    if (!ec2)
      for (const auto& [target, link] : byId)
        if (target == real) {
          p.byId = link.string();
          break;
        }
    found.emplace_back(family, number, std::move(p));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  std::vector<PortInfo> ports;
  for (auto& f : found) ports.push_back(std::move(std::get<2>(f)));
  return ports;
}

std::string ResolvePortName(const std::string& name, const PortRoots& roots) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  std::error_code ec;
  const std::string byId = roots.dev + "/serial/by-id/" + name;
  if (fs::exists(byId, ec)) return byId;
  int family = 0;
  long number = 0;
  if (SortKey(name, family, number)) return roots.dev + "/" + name;
  // A file of that name in the working folder is meant as a relative path; otherwise a bare
  // name is a by-id name whose adapter is not plugged in, and the open says so.
  if (fs::exists(name, ec) || ToUpper(name).rfind("COM", 0) == 0) return name;
  return byId;
}

std::string PortTable(const std::vector<PortInfo>& ports) {
  if (ports.empty()) return "No serial ports present.\n";
  size_t width = 0;
  for (const auto& p : ports) width = std::max(width, p.device.size());
  std::string out;
  for (const auto& p : ports) {
    std::string line = p.device + std::string(width + 2 - p.device.size(), ' ');
    // The caption starts with the name the device column already shows.
    line += p.caption().substr(p.name.size() + 3);
    if (p.usb && !p.driver.empty()) line += ", " + p.driver;
    out += line + "\n";
    if (!p.byId.empty()) out += std::string(width + 2, ' ') + p.byId + "\n";
  }
  return out;
}

std::string PortCsv(const std::vector<PortInfo>& ports) {
  std::string out = "device,by_id,vendor,model,serial,vendor_id,product_id,driver\n";
  for (const auto& p : ports)
    out += CsvField(p.device) + "," + CsvField(p.byId) + "," + CsvField(p.vendor) + "," +
           CsvField(p.model) + "," + CsvField(p.serial) + "," + CsvField(p.vendorId) + "," +
           CsvField(p.productId) + "," + CsvField(p.driver) + "\n";
  return out;
}

}  // namespace tolvarin::serial
