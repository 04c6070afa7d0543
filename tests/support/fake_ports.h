// A fake sysfs and /dev tree in a temporary folder, laid out as the kernel lays out USB
// adapters, CDC devices and built-in UARTs.
#pragma once

#include <filesystem>
#include <string>

#include "serial/port_list.h"
#include "test_support.h"

namespace tolvarin::testing {

class FakePorts {
 public:
  FakePorts() {
    std::filesystem::create_directories(sys() + "/class/tty");
    std::filesystem::create_directories(dev() + "/serial/by-id");
  }
  std::string sys() const { return dir_.file("sys"); }
  std::string dev() const { return dir_.file("dev"); }
  serial::PortRoots roots() const { return {sys(), dev()}; }

  // A usb-serial adapter: the USB device usbPath with its attributes, interface :1.0, the
  // port device ttyUSBn below it bound to driver; byId empty for none. Empty attributes are
  // left out.
  void AddUsb(const std::string& tty, const std::string& usbPath, const std::string& driver,
              const std::string& vid, const std::string& pid, const std::string& vendor,
              const std::string& model, const std::string& serialNo, const std::string& byId) {
    const std::string usb = UsbDevice(usbPath, vid, pid, vendor, model, serialNo);
    const std::string port = usb + "/" + usbPath + ":1.0/" + tty;
    std::filesystem::create_directories(port);
    Driver(port, "usb-serial", driver);
    Tty(tty, port, byId);
  }
  // A CDC ACM device: the tty's device is the interface itself.
  void AddAcm(const std::string& tty, const std::string& usbPath, const std::string& vid,
              const std::string& pid, const std::string& vendor, const std::string& model,
              const std::string& serialNo) {
    const std::string usb = UsbDevice(usbPath, vid, pid, vendor, model, serialNo);
    const std::string iface = usb + "/" + usbPath + ":1.0";
    std::filesystem::create_directories(iface);
    Driver(iface, "usb", "cdc_acm");
    Tty(tty, iface, {});
  }
  // A built-in UART of the given type ("0": a place without a UART).
  void AddUart(const std::string& tty, const std::string& type, bool node = true) {
    // The UART's own device, then the serial core's controller and port devices.
    const std::string uart = sys() + "/devices/pnp0/00:0" + tty.substr(4);
    const std::string ctrl = uart + "/" + uart.substr(uart.rfind('/') + 1) + ":0";
    const std::string port = ctrl + "/" + ctrl.substr(ctrl.rfind('/') + 1) + ".0";
    std::filesystem::create_directories(port);
    Driver(uart, "pnp", "serial");
    Driver(ctrl, "serial-base", "ctrl");
    Driver(port, "serial-base", "port");
    Tty(tty, port, {}, node);
    WriteFile(sys() + "/class/tty/" + tty + "/type", type + "\n");
  }
  // Makes the tty's node lead to another device (a pseudo-terminal standing in for it).
  void LinkNode(const std::string& tty, const std::string& target) {
    std::filesystem::remove(dev() + "/" + tty);
    std::filesystem::create_symlink(target, dev() + "/" + tty);
  }
  // A tty with a node but no device behind it.
  void AddVirtual(const std::string& tty) {
    std::filesystem::create_directories(sys() + "/class/tty/" + tty);
    WriteFile(dev() + "/" + tty, "");
  }

 private:
  std::string UsbDevice(const std::string& usbPath, const std::string& vid, const std::string& pid,
                        const std::string& vendor, const std::string& model,
                        const std::string& serialNo) {
    const std::string usb = sys() + "/devices/pci0000:00/usb1/" + usbPath;
    std::filesystem::create_directories(usb);
    WriteFile(usb + "/idVendor", vid + "\n");
    WriteFile(usb + "/idProduct", pid + "\n");
    if (!vendor.empty()) WriteFile(usb + "/manufacturer", vendor + "\n");
    if (!model.empty()) WriteFile(usb + "/product", model + "\n");
    if (!serialNo.empty()) WriteFile(usb + "/serial", serialNo + "\n");
    return usb;
  }
  void Driver(const std::string& device, const std::string& bus, const std::string& driver) {
    const std::string d = sys() + "/bus/" + bus + "/drivers/" + driver;
    std::filesystem::create_directories(d);
    std::filesystem::create_directory_symlink(d, device + "/driver");
  }
  void Tty(const std::string& tty, const std::string& device, const std::string& byId,
           bool node = true) {
    const std::string cls = sys() + "/class/tty/" + tty;
    std::filesystem::create_directories(cls);
    std::filesystem::create_directory_symlink(device, cls + "/device");
    if (node) WriteFile(dev() + "/" + tty, "");
    // udev's links are relative, as here.
    if (!byId.empty())
      std::filesystem::create_symlink("../../" + tty, dev() + "/serial/by-id/" + byId);
  }

  TempDir dir_;
};

}  // namespace tolvarin::testing
