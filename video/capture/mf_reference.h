// How the preview sink's objects hand out interface pointers: the caller always gets a reference
// of its own, or an error and nothing.
#ifndef VIDEO_CAPTURE_MF_REFERENCE_H_
#define VIDEO_CAPTURE_MF_REFERENCE_H_

#include "platform/media_foundation/mfapi.h"

namespace webrtc {

// A QueryInterface answer: `found` is the object seen as the asked interface, or null when the
// object has no such interface.
template <typename Object> HRESULT AnswerQuery(Object *object, void *found, void **out) {
  if (out == nullptr)
    return E_POINTER;
  *out = found;
  if (found == nullptr)
    return E_NOINTERFACE;
  object->AddRef();
  return S_OK;
}

// A getter's answer: `state` is the object's own verdict (shut down, a bad index), taken under its
// lock; `missing` is returned when it holds nothing to give.
template <typename Interface, typename Held>
HRESULT HandOutReference(HRESULT state, Held *held, Interface **out, HRESULT missing) {
  if (out == nullptr)
    return E_POINTER;
  if (FAILED(state))
    return state;
  if (held == nullptr)
    return missing;
  *out = held;
  (*out)->AddRef();
  return S_OK;
}

} // namespace webrtc

#endif // VIDEO_CAPTURE_MF_REFERENCE_H_
