#include "video/capture/mf_platform.h"

namespace webrtc {

MFCreateAttributesFunction MFPlatform::MFCreateAttributes = nullptr;
MFCreateDeviceSourceActivateFunction MFPlatform::MFCreateDeviceSourceActivate = nullptr;
MFStartupFunction MFPlatform::MFStartup = nullptr;
MFShutdownFunction MFPlatform::MFShutdown = nullptr;
MFCreateMediaTypeFunction MFPlatform::MFCreateMediaType = nullptr;
MFPutWorkItem2Function MFPlatform::MFPutWorkItem2 = nullptr;
MFAllocateSerialWorkQueueFunction MFPlatform::MFAllocateSerialWorkQueue = nullptr;
MFCreateEventQueueFunction MFPlatform::MFCreateEventQueue = nullptr;
MFUnlockWorkQueueFunction MFPlatform::MFUnlockWorkQueue = nullptr;
HMODULE MFPlatform::mf_library_ = nullptr;
HMODULE MFPlatform::mfplat_library_ = nullptr;
bool MFPlatform::started_ = false;
bool MFPlatform::com_initialised_ = true;

namespace {

template <class Function> bool Resolve(HMODULE library, const char *name, Function *function) {
  *function = reinterpret_cast<Function>(GetProcAddress(library, name));
  return *function != nullptr;
}

} // namespace

void MFPlatform::Load() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    com_initialised_ = false;
    return;
  }
  if (mf_library_ == nullptr)
    mf_library_ = LoadLibraryA("mf.dll");
  if (mf_library_ == nullptr)
    return;
  if (mfplat_library_ == nullptr)
    mfplat_library_ = LoadLibraryA("Mfplat.dll");
  if (!Resolve(mfplat_library_, "MFCreateAttributes", &MFCreateAttributes) ||
      !Resolve(mf_library_, "MFCreateDeviceSourceActivate", &MFCreateDeviceSourceActivate) ||
      !Resolve(mfplat_library_, "MFStartup", &MFStartup) ||
      !Resolve(mfplat_library_, "MFShutdown", &MFShutdown) ||
      !Resolve(mfplat_library_, "MFCreateMediaType", &MFCreateMediaType) ||
      !Resolve(mfplat_library_, "MFPutWorkItem2", &MFPutWorkItem2) ||
      !Resolve(mfplat_library_, "MFAllocateSerialWorkQueue", &MFAllocateSerialWorkQueue) ||
      !Resolve(mfplat_library_, "MFCreateEventQueue", &MFCreateEventQueue) ||
      !Resolve(mfplat_library_, "MFUnlockWorkQueue", &MFUnlockWorkQueue))
    return;
  started_ = SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_FULL));
}

void MFPlatform::Unload() {
  if (started_ && MFShutdown != nullptr)
    MFShutdown();
  if (mf_library_ != nullptr)
    FreeLibrary(mf_library_);
  if (mfplat_library_ != nullptr)
    FreeLibrary(mfplat_library_);
  mf_library_ = mfplat_library_ = nullptr;
  started_ = false;
  if (com_initialised_)
    CoUninitialize();
}

bool IsWindows8OrLater() {
  int major = 0;
  int minor = 0;
  media_foundation::WindowsVersion(&major, &minor);
  return major > 6 || (major == 6 && minor > 1);
}

} // namespace webrtc
