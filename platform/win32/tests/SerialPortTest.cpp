#include "platform/win32/SerialPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(SerialPort, DeviceNamesAndTheirDeviceFiles) {
  struct Case {
    const char* name;
    int port;
  } cases[] = {{"COM1", 1}, {"COM5", 5}, {"\\\\.\\COM12", 12}, {"COM", 0}, {"LPT1", 0}, {"COM1x", 0}, {"\\\\.\\COM", 0}};
  for (const Case& c : cases) EXPECT_EQ(win32::GetCommPortNumber(c.name), c.port) << c.name;

  std::string ini = (std::filesystem::temp_directory_path() / ("qz_serial_" + std::to_string(::getpid()) + ".ini")).string();
  std::ofstream(ini) << "[Qz]\nCOM3=/dev/ttyUSB0\n";
  unsetenv("QZ_COM3");
  setenv("QZ_COM4", "/dev/ttyACM1", 1);
  EXPECT_EQ(win32::GetCommDevicePath(1, ini), "/dev/ttyS0");
  EXPECT_EQ(win32::GetCommDevicePath(3, ini), "/dev/ttyUSB0");
  EXPECT_EQ(win32::GetCommDevicePath(4, ini), "/dev/ttyACM1");
  EXPECT_EQ(win32::GetCommDevicePath(0, ini), "");
  std::remove(ini.c_str());
}

TEST(SerialPort, OpeningWhatIsNoPortFails) {
  setenv("QZ_COM7", "/dev/null", 1);
  setenv("QZ_COM8", "/nonexistent/tty", 1);
  EXPECT_EQ(win32::OpenCommDevice("COM7", ""), win32::INVALID_COMM_HANDLE);
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_INVALID_FUNCTION);  // not a terminal
  EXPECT_EQ(win32::OpenCommDevice("COM8", ""), win32::INVALID_COMM_HANDLE);
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(win32::OpenCommDevice("COM0", ""), win32::INVALID_COMM_HANDLE);
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_FILE_NOT_FOUND);
}

}  // namespace
