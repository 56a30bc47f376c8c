// A GMock double of the render layout manager. For the engine's tests.
#ifndef LIBVOIP_VOIP2_MOCK_LAYOUT_MANAGER_H_
#define LIBVOIP_VOIP2_MOCK_LAYOUT_MANAGER_H_

#include <gmock/gmock.h>

#include <list>
#include <string>

#include "render/layout/layout_manager.h"

namespace voip2 {

// Records what is asked of the layout manager and draws nothing. Peers are named by a string and
// windows by an untyped pointer, and the double links neither: an OnFrame for a peer that was
// never added is accepted unless the test's expectations forbid it. The destructor calls the
// mocked Die(), so a test can expect the deletion itself; the other expectations are checked at
// that point too.
class MockLayoutManager : public layout::TLayoutManager {
public:
  // The list pointer can be null, which IsNull() matches; the reference in SetPeerParticipants
  // cannot.
  MOCK_METHOD(void, AddPeer, (const std::string &, bool, int, const std::list<std::string> *),
              (override));
  MOCK_METHOD(void, RemovePeer, (const std::string &, int, bool), (override));
  MOCK_METHOD(void, AddWindow, (void *, const layout::WindowSettings &), (override));
  MOCK_METHOD(void, RemoveWindow, (void *), (override));
  MOCK_METHOD(void, SetButtonPosition, (voip::ButtonType, voip::ButtonPosition, int, int),
              (override));
  MOCK_METHOD(void, ShowButton, (voip::ButtonType, bool), (override));
  MOCK_METHOD(void, SetLayoutFlag, (bool), (override));
  MOCK_METHOD(void, UpdateAllPeers, (voip::OrientationMode), (override));
  MOCK_METHOD(void, SetAllWindowsOptionA, (int), (override));
  MOCK_METHOD(void, SetAllWindowsOptionB, (int), (override));
  MOCK_METHOD(void, SetPeerParticipants, (const std::string &, const std::list<std::string> &),
              (override));
  MOCK_METHOD(void, SetPeerState, (const std::string &, int), (override));
  MOCK_METHOD(void, SetPeerVideoParam, (const std::string &, bool), (override));
  MOCK_METHOD(void, SetPeerVideoSize, (const std::string &, bool, bool), (override));
  MOCK_METHOD(void, SetPreviewFlag, (bool), (override));
  MOCK_METHOD(void, SetWindowEffect, (void *, int, int), (override));
  MOCK_METHOD(void, SetWindowEffectLevel, (void *, int, int, float), (override));
  MOCK_METHOD(void, SetWindowImage, (void *, const webrtc::VideoFrame &), (override));
  MOCK_METHOD(void, SetAvatar,
              (const std::string &, const webrtc::VideoFrame &, voip2::AvatarType,
               voip::WindowThemeType),
              (override));
  MOCK_METHOD(void, SetWindowText, (void *, const std::string &), (override));
  MOCK_METHOD(void, SetPeerWindowFlag, (void *, const std::string &, bool), (override));
  // Separate from SetPeerWindowFlag despite the identical signature: a call to one never satisfies
  // an expectation on the other.
  MOCK_METHOD(void, SetPeerWindowFlag2, (void *, const std::string &, bool), (override));
  MOCK_METHOD(void, SetWindowTheme, (void *, voip::WindowThemeType, bool), (override));
  // Four unsigned values in a row can be swapped without a compile error; distinct numbers in the
  // expectation, such as 1, 2, 3 and 4, expose a wrong order.
  MOCK_METHOD(void, SetWindowRegion,
              (void *, bool, unsigned, unsigned, unsigned, unsigned, bool, bool), (override));
  MOCK_METHOD(void, ShowFocusPoint, (bool, float, float), (override));
  MOCK_METHOD(void, OnFrame, (const std::string &, const webrtc::VideoFrame &), (override));
  MOCK_METHOD(void, Die, ());
  ~MockLayoutManager() override { Die(); }
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_MOCK_LAYOUT_MANAGER_H_
