// Group calls: the members of a ringing invite, member sessions, their announcements and their
// timers. Members of a group share the group's allocation and its relay identifier. The sessions
// belong to the call flow; a group call only reads the session map and asks the flow, through
// its host interface, to make, set up and end sessions. Used only on "voip.w".
#ifndef LIBVOIP_VOIP2_GROUP_CALL_H_
#define LIBVOIP_VOIP2_GROUP_CALL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/thread_checker.h"
#include "libvoip/src/call_stat/call_stat_int.h"
#include "libvoip/voip2/call_environment.h"
#include "libvoip/voip2/protocol/conf_peer.h"
#include "libvoip/voip2/session_state.h"

namespace voip2 {

// The session operations of the call flow that a group call uses.
class GroupCallHost {
public:
  virtual const std::string &account_id() const = 0;
  virtual const SessionState_t *Find(const std::string &peer_id) const = 0;
  virtual SessionState_t *FindSession(const std::string &peer_id) = 0;
  virtual std::unique_ptr<SessionState_t>
  MakeSession(SessionStateValue state, const std::string &peer_id, bool pstn, uint32_t call_id) = 0;
  virtual bool SetupSessionMedia(SessionState_t &session, bool flag_a, bool flag_b,
                                 const im::SessionAllocPrms &allocation) = 0;
  virtual void ApplyLocalMediaToSession(SessionState_t &session) = 0;
  virtual void ArmConnectTimer(const SessionState_t &session) = 0;
  virtual void RemoveAndEnd(const std::string &peer_id, SessionEndCode code, bool with_id,
                            bool send_decline) = 0;
  virtual void SendTransportMsg(SessionState_t &session, const im::SessionGuid &id,
                                const std::string &text) = 0;
  virtual void Event(const SessionState_t &session, const im::SessionGuid &id, int32_t code) = 0;
  virtual void SetSound(const std::string &peer_id, int32_t state) = 0;
  virtual void UpdateSound(const std::string &peer_id, int32_t state) = 0;
  virtual void PostTimer(uint32_t seconds, std::function<void()> task) = 0;
  virtual void SessionsChanged() const = 0;
  virtual voip::call_stat::CallStatInt *Stat() const = 0;

protected:
  ~GroupCallHost() = default;
};

class GroupCall {
public:
  // Everything is borrowed from the call flow and outlives the group call.
  GroupCall(GroupCallHost &host, const CallEnvironment &environment,
            SessionMap<SessionBase> &sessions, CallInputCounts &input_counts)
      : host_(host), env_(environment), sessions_(sessions), input_counts_(input_counts) {}

  GroupCall(const GroupCall &) = delete;
  GroupCall &operator=(const GroupCall &) = delete;

  // The allocation a session of the group holds in its current state.
  static const im::SessionAllocPrms &GroupAllocation(const SessionBase &session);
  // The session of the group this account is in (calling, active or an accepted invite).
  const SessionState_t *FindConferenceSession() const;
  // The unanswered invite of the group with that relay id.
  const SessionState_t *FindRingingByConference(const im::SessionGuid &id) const;
  bool IsKnownConference(const im::SessionGuid &id) const;

  // Announcements to every other session that hears the group.
  void AnnouncePeerRemoved(const std::string &peer_id);
  void AnnounceAcceptedPeer(const std::string &peer_id, uint32_t timeout_sec);
  // The ringing invite's member list changed: the layout and the host are told.
  void AnnounceConferencePeers(SessionState_t &ringing);

  // The members listed in an invite join its ringing state.
  void AddInviteMembers(SessionState_t &session, const ConfPeerMap &members);
  // The invite was accepted: a session for each member the invite listed.
  void JoinConferencePeers(const std::string &peer_id);
  // The peer left: the members it brought in and who did not confirm go too.
  void EndConferencePeersOf(const std::string &peer_id);

  // Group members in signalling data. False when the message is refused as a whole: a member
  // message from a peer that the group does not know of.
  bool ApplyGroupMembersBeforeSession(const std::string &sender, const im::SessionGuid &id,
                                      const std::string &text);
  void ApplyGroupMembersOfSession(const std::string &sender, const im::SessionGuid &id,
                                  const std::string &text);

private:
  // The signalling text to every session but the peer's that hears the group; nothing for none.
  void AnnounceToOthers(const std::string &peer_id, const std::string &text);
  bool CreateConferencePeerSession(const std::string &peer_id, bool flag_a, bool flag_b,
                                   const std::string &invited_by, bool confirmed,
                                   uint32_t timeout_sec, uint32_t stamp, bool supports_group,
                                   const im::SessionAllocPrms &allocation, int call_id, bool video);
  void ArmMemberInviteTimer(const SessionState_t &ringing, const std::string &member,
                            const ConfPeerState &state);
  void OnMemberInviteTimer(const std::string &ringing_peer, const std::string &member,
                           const im::SessionGuid &id, uint32_t stamp);
  void OnJoinTimer(const std::string &peer_id, const im::SessionGuid &id, uint32_t stamp);

  GroupCallHost &host_;
  const CallEnvironment &env_;
  SessionMap<SessionBase> &sessions_;
  CallInputCounts &input_counts_;
  talk_base::ThreadChecker thread_checker_{"GroupCall"};
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_GROUP_CALL_H_
