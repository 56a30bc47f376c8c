// The engine's process-wide settings: typed fields with defaults, filled from the JSON settings
// text that the engine factory receives. Created on first use, lives until the process ends.
// Parse runs under the factory's lock before the engine exists; afterwards the engine's threads
// only read the fields.
#ifndef LIBVOIP_VOIP2_CONFIG_H_
#define LIBVOIP_VOIP2_CONFIG_H_

#include <map>
#include <string>

namespace Json {
class Value;
} // namespace Json

namespace config {

class IConfigField {
public:
  virtual ~IConfigField() = default;
  // Takes the value when it has the field's type; false (field unchanged) otherwise.
  virtual bool FromJson(const Json::Value &value) = 0;
  virtual void ResetToDefault() = 0;
};

class IConfigContainer {
public:
  IConfigContainer() = default;
  IConfigContainer(const IConfigContainer &) = delete;
  IConfigContainer &operator=(const IConfigContainer &) = delete;
  virtual ~IConfigContainer() = default;

  void Register(const std::string &key, IConfigField *field) { fields_[key] = field; }

protected:
  // Not owned: the fields are members of the derived container.
  std::map<std::string, IConfigField *> fields_;
};

template <typename T> class ConfigField : public IConfigField {
public:
  ConfigField(IConfigContainer *container, const char *key, T default_value)
      : value_(default_value), default_(default_value) {
    container->Register(key, this);
  }

  bool FromJson(const Json::Value &value) override;
  void ResetToDefault() override { value_ = default_; }

  const T &value() const { return value_; }
  operator const T &() const { return value_; }
  void set(const T &value) { value_ = value; }

private:
  T value_;
  const T default_;
};

class Config : public IConfigContainer {
public:
  static Config &Instance();

  // Applies the members of a JSON object. An empty text succeeds; a text that is not a JSON
  // object gives false and changes nothing; an unknown key or a value of the wrong type gives
  // false while every other member is still applied.
  bool Parse(const std::string &text);

  // Puts every field back to its default, so that each test starts from the same settings.
  void ResetForTesting();

  ConfigField<bool> android_camera_video_enable_hwc{this, "android.camera.video.enable_hwc", false};
  ConfigField<std::string> video_force_codec{this, "video.force_codec", ""};
  ConfigField<std::string> audio_force_codec{this, "audio.force_codec", ""};
  ConfigField<std::string> audio_mic_input_file{this, "audio.mic_input_file", ""};
  ConfigField<std::string> audio_spk_input_file{this, "audio.spk_input_file", ""};
  ConfigField<std::string> audio_apm_out_file{this, "audio.apm_out_file", ""};
  ConfigField<int> audio_force_aec_mode{this, "audio.force_aec_mode", -1};
  ConfigField<unsigned> call_alloc_timeout_count{this, "call.alloc_timeout_count", 4};
  ConfigField<unsigned> call_alloc_timeout_sec{this, "call.alloc_timeout_sec", 5};
  ConfigField<unsigned> call_accept_timeout_sec{this, "call.accept_timeout_sec", 60};
  ConfigField<unsigned> call_first_connect_timeout_sec{this, "call.first_connect_timeout_sec", 45};
  ConfigField<unsigned> call_reconnect_timeout_sec{this, "call.reconnect_timeout_sec", 30};
  // Deployment settings of the transport, nothing built in: an unset STUN host means no STUN
  // server unless a call names one, an unset relay password no relays for servers without a
  // user name, unset gateway credentials no telephone calls.
  ConfigField<std::string> transport_stun_host{this, "transport.stun_host", ""};
  ConfigField<std::string> transport_relay_password{this, "transport.relay_password", ""};
  ConfigField<std::string> transport_pstn_rtp_user{this, "transport.pstn_rtp_user", ""};
  ConfigField<std::string> transport_pstn_rtp_password{this, "transport.pstn_rtp_password", ""};
  ConfigField<std::string> transport_pstn_rtcp_user{this, "transport.pstn_rtcp_user", ""};
  ConfigField<std::string> transport_pstn_rtcp_password{this, "transport.pstn_rtcp_password", ""};
  // The call statistics upload: servers ("host[:port]" entries separated by ";") used when the
  // engine names none (none: records wait in the backup file), and the upload id used when no
  // random one can be drawn (16 lowercase hexadecimal characters).
  ConfigField<std::string> stat_default_servers{this, "stat.default_servers", ""};
  ConfigField<std::string> stat_fallback_upload_id{this, "stat.fallback_upload_id",
                                                   "5e1f0c3a9b7d2486"};

private:
  Config() = default;
};

} // namespace config

#endif // LIBVOIP_VOIP2_CONFIG_H_
