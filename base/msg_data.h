// Typed payloads: up to ten values carried across threads, and the same with a result that the
// handler of a synchronous send fills in.
#ifndef BASE_MSG_DATA_H_
#define BASE_MSG_DATA_H_

#include <utility>

#include "base/message.h"

namespace talk_base {

// An unused value position: holds nothing.
struct null_type {};

// `delete_after_dispatch` is set on a payload posted from the heap (its handler deletes it once
// handled) and clear on one that a sender keeps on its stack. Values are held as copies.
template <class T1 = null_type, class T2 = null_type, class T3 = null_type, class T4 = null_type,
          class T5 = null_type, class T6 = null_type, class T7 = null_type, class T8 = null_type,
          class T9 = null_type, class T10 = null_type>
class MsgData : public MessageData {
public:
  explicit MsgData(bool delete_after_dispatch, T1 a1 = T1(), T2 a2 = T2(), T3 a3 = T3(),
                   T4 a4 = T4(), T5 a5 = T5(), T6 a6 = T6(), T7 a7 = T7(), T8 a8 = T8(),
                   T9 a9 = T9(), T10 a10 = T10())
      : delete_after_dispatch(delete_after_dispatch), v1(std::move(a1)), v2(std::move(a2)),
        v3(std::move(a3)), v4(std::move(a4)), v5(std::move(a5)), v6(std::move(a6)),
        v7(std::move(a7)), v8(std::move(a8)), v9(std::move(a9)), v10(std::move(a10)) {}

  bool delete_after_dispatch;
  T1 v1;
  T2 v2;
  T3 v3;
  T4 v4;
  T5 v5;
  T6 v6;
  T7 v7;
  T8 v8;
  T9 v9;
  T10 v10;
};

// Always used with Thread::Send, on the sender's stack: the handler writes `result`, the sender
// reads it once Send returns (it stays as the sender left it when the handler did not run).
template <class R, class T1 = null_type, class T2 = null_type, class T3 = null_type,
          class T4 = null_type, class T5 = null_type, class T6 = null_type, class T7 = null_type,
          class T8 = null_type, class T9 = null_type, class T10 = null_type>
class MsgDataWithResult : public MsgData<T1, T2, T3, T4, T5, T6, T7, T8, T9, T10> {
public:
  using MsgData<T1, T2, T3, T4, T5, T6, T7, T8, T9, T10>::MsgData;

  R result = R();
};

} // namespace talk_base

#endif // BASE_MSG_DATA_H_
