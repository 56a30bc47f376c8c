/*
 * Translates between the HTTP enums and their names, sorts status codes and headers into classes,
 * and parses attribute lists and dates. The enum values serve as indexes into the name tables, so
 * a table and its enum in the header must change together. A date passes through sscanf, then
 * ZoneToSeconds, MonthFromName and DaysFromCivil, and is joined into seconds at the end. Nothing
 * here keeps state between calls.
 */
#include "base/http_common.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace talk_base {
namespace {

// Indexed by HttpVersion. "Unknown" is an ordinary entry, so FromString accepts that word and
// yields HVER_UNKNOWN.
const char *const kVersionNames[] = {"1.0", "1.1", "Unknown"};
const char *const kVerbNames[] = {"GET", "POST", "PUT", "DELETE", "CONNECT", "HEAD"};
// Must keep the order of HttpHeader: entry 4 is "Content-Length" because HH_CONTENT_LENGTH is 4. A
// name put in one place only shifts every later header.
const char *const kHeaderNames[] = {"Age",
                                    "Cache-Control",
                                    "Connection",
                                    "Content-Disposition",
                                    "Content-Length",
                                    "Content-Range",
                                    "Content-Type",
                                    "Cookie",
                                    "Date",
                                    "ETag",
                                    "Expires",
                                    "Host",
                                    "If-Modified-Since",
                                    "If-None-Match",
                                    "Keep-Alive",
                                    "Last-Modified",
                                    "Location",
                                    "Proxy-Authenticate",
                                    "Proxy-Authorization",
                                    "Proxy-Connection",
                                    "Range",
                                    "Set-Cookie",
                                    "TE",
                                    "Trailers",
                                    "Transfer-Encoding",
                                    "Upgrade",
                                    "User-Agent",
                                    "WWW-Authenticate"};

// Searches a table without regard to case and returns the index, or -1. Callers must test for -1
// before casting to an enum. The array reference lets the compiler supply N, so the loop follows
// the table's size.
template <size_t N> int FindName(const char *const (&names)[N], const std::string &name) {
  for (size_t i = 0; i < N; ++i) {
    if (strcasecmp(names[i], name.c_str()) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct ZoneOffset {
  const char *name;
  int hours;
};

// Hours are positive east of UTC. The single letters J and Z are not in the table, so
// ZoneToSeconds refuses them.
const ZoneOffset kZones[] = {
    {"UT", 0},   {"GMT", 0},  {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5}, {"MST", -7},
    {"MDT", -6}, {"PST", -8}, {"PDT", -7}, {"A", -1},   {"B", -2},   {"C", -3},   {"D", -4},
    {"E", -5},   {"F", -6},   {"G", -7},   {"H", -8},   {"I", -9},   {"K", -10},  {"L", -11},
    {"M", -12},  {"N", 1},    {"O", 2},    {"P", 3},    {"Q", 4},    {"R", 5},    {"S", 6},
    {"T", 7},    {"U", 8},    {"V", 9},    {"W", 10},   {"X", 11},   {"Y", 12}};

// Tells months apart by the third letter, with another letter for the two pairs that share one:
// Jan and Jun differ in the second, Mar and Apr in the first. The result counts from 0, and the
// caller must pass at least three readable characters.
int MonthFromName(const char *name) {
  switch (tolower(static_cast<unsigned char>(name[2]))) {
  case 'b':
    return 1;
  case 'c':
    return 11;
  case 'g':
    return 7;
  case 'l':
    return 6;
  case 'n':
    return (name[1] == 'a' || name[1] == 'A') ? 0 : 5;
  case 'p':
    return 8;
  case 'r':
    return (name[0] == 'M' || name[0] == 'm') ? 2 : 3;
  case 't':
    return 9;
  case 'v':
    return 10;
  case 'y':
    return 4;
  default:
    return 0;
  }
}

// Seconds of the zone east of UTC; false for an unknown or malformed zone.
bool ZoneToSeconds(const char *zone, long *offset) {
  if (zone[0] == '+' || zone[0] == '-') {
    // Stops at the first character that isn't a digit, the terminator included, so a short zone
    // such as "+05" is refused without reading past its end.
    for (int i = 1; i <= 4; ++i) {
      if (!isdigit(static_cast<unsigned char>(zone[i])))
        return false;
    }
    long hours = (zone[1] - '0') * 10 + (zone[2] - '0');
    long minutes = (zone[3] - '0') * 10 + (zone[4] - '0');
    // For "-0500" hours is 5 and minutes is 0, which gives 18000 seconds and, with the sign, an
    // offset of -18000.
    long seconds = (hours * 60 + minutes) * 60;
    *offset = zone[0] == '+' ? seconds : -seconds;
    return true;
  }
  for (const ZoneOffset &entry : kZones) {
    if (strcasecmp(entry.name, zone) == 0) {
      *offset = entry.hours * 3600L;
      return true;
    }
  }
  return false;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long year, int month, int day) {
  // The year is taken to begin in March, so January and February belong to the year before and a
  // leap day falls on the last day of the year.
  year -= month <= 2;
  // Rounds down for negative years too, where plain division would round toward zero: year -1
  // gives -400 / 400 = -1, and year_of_era stays within 0 to 399.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long year_of_era = year - era * 400;
  const int shifted_month = month > 2 ? month - 3 : month + 9;
  // (153 * m + 2) / 5 is the number of days before month m, counted from March: April (1) gives
  // 31, May (2) gives 61.
  const long long day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  const long long day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era of 400 years has 146097 days, and 719468 moves day zero to 1970-01-01. For that date
  // the era is 4, year_of_era 369 and day_of_year 306, so day_of_era is 135080 and 584388 + 135080
  // - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

} // namespace

const char *ToString(HttpVersion version) {
  // A value outside the enum gives "Unknown" here and an empty string in the other two overloads,
  // so a bad cast never indexes past a table.
  return version >= HVER_1_0 && version <= HVER_LAST ? kVersionNames[version] : "Unknown";
}

bool FromString(HttpVersion &version, const std::string &name) {
  int index = FindName(kVersionNames, name);
  if (index < 0)
    return false;
  version = static_cast<HttpVersion>(index);
  return true;
}

const char *ToString(HttpVerb verb) {
  return verb >= HV_GET && verb <= HV_LAST ? kVerbNames[verb] : "";
}

bool FromString(HttpVerb &verb, const std::string &name) {
  int index = FindName(kVerbNames, name);
  if (index < 0)
    return false;
  verb = static_cast<HttpVerb>(index);
  return true;
}

const char *ToString(HttpHeader header) {
  return header >= HH_AGE && header <= HH_LAST ? kHeaderNames[header] : "";
}

bool FromString(HttpHeader &header, const std::string &name) {
  int index = FindName(kHeaderNames, name);
  if (index < 0)
    return false;
  header = static_cast<HttpHeader>(index);
  return true;
}

bool HttpCodeIsCacheable(uint32_t code) {
  return code == 200 || code == 203 || code == 206 || code == 300 || code == 301 || code == 410;
}

// The headers that give false concern a single connection, not the message, and so have no meaning
// beyond the next hop.
bool HttpHeaderIsEndToEnd(HttpHeader header) {
  switch (header) {
  case HH_CONNECTION:
  case HH_KEEP_ALIVE:
  case HH_PROXY_AUTHENTICATE:
  case HH_PROXY_AUTHORIZATION:
  case HH_PROXY_CONNECTION:
  case HH_TE:
  case HH_TRAILERS:
  case HH_TRANSFER_ENCODING:
  case HH_UPGRADE:
    return false;
  default:
    return true;
  }
}

bool HttpHeaderNameIsEndToEnd(const std::string &name) {
  HttpHeader header;
  // The order of the operands matters: header is set only when FromString succeeds, and || then
  // keeps an unset value from being read.
  return !FromString(header, name) || HttpHeaderIsEndToEnd(header);
}

std::string HttpAddress(const SocketAddress &address, bool secure) {
  const uint16_t default_port = secure ? 443 : 80;
  // Falls back to the IP text when the address was made without a host name. Port 443 is dropped
  // only when secure is true, so a plain connection to it keeps ":443".
  if (address.port() == default_port)
    return address.hostname().empty() ? address.IPAsString() : address.hostname();
  return address.ToString();
}

std::string quote(const std::string &text) {
  std::string result;
  result.reserve(text.size() + 2);
  result.push_back('"');
  for (char c : text) {
    if (c == '"' || c == '\\')
      result.push_back('\\');
    result.push_back(c);
  }
  result.push_back('"');
  return result;
}

// Each pass reads one attribute: a name, an optional value and at most one comma. Whitespace
// separates attributes too, so the scheme in "Digest realm=x" becomes an attribute with an empty
// value. Every pass consumes at least one character, so the loop ends. Results are appended, and
// the caller's existing entries stay.
void HttpParseAttributes(const char *data, size_t length, HttpAttributeList &attributes) {
  size_t pos = 0;
  while (true) {
    while (pos < length && IsSpace(data[pos]))
      ++pos;
    if (pos >= length)
      return;

    const size_t name_start = pos;
    while (pos < length && !IsSpace(data[pos])) {
      // A "=" followed by a value ends the name; "=" padding of a token stays in it.
      if (data[pos] == '=' && pos + 1 < length && !IsSpace(data[pos + 1]) && data[pos + 1] != '=')
        break;
      ++pos;
    }
    HttpAttribute attribute(std::string(data + name_start, pos - name_start), std::string());

    if (pos < length && data[pos] == '=') {
      ++pos;
      if (pos < length && data[pos] == '"') {
        ++pos;
        // Commas and spaces are part of a quoted value. Without a closing quote the value runs to
        // the end of the data and is still kept.
        while (pos < length) {
          if (data[pos] == '"') {
            ++pos;
            break;
          }
          // Drops the backslash and takes the next character as it is, so an escaped quote doesn't
          // end the value. A backslash at the very end of the data has nothing to escape and is
          // kept.
          if (data[pos] == '\\' && pos + 1 < length)
            ++pos;
          attribute.second.push_back(data[pos]);
          ++pos;
        }
      } else {
        const size_t value_start = pos;
        while (pos < length && !IsSpace(data[pos]) && data[pos] != ',')
          ++pos;
        attribute.second.assign(data + value_start, pos - value_start);
      }
    }
    attributes.push_back(std::move(attribute));

    while (pos < length && IsSpace(data[pos]))
      ++pos;
    if (pos < length && data[pos] == ',')
      ++pos;
  }
}

bool HttpHasAttribute(const HttpAttributeList &attributes, const std::string &name,
                      std::string *value) {
  for (const HttpAttribute &attribute : attributes) {
    if (attribute.first == name) {
      if (value)
        *value = attribute.second;
      return true;
    }
  }
  return false;
}

bool HttpHasNthAttribute(const HttpAttributeList &attributes, size_t index, std::string *name,
                         std::string *value) {
  if (index >= attributes.size())
    return false;
  if (name)
    *name = attributes[index].first;
  if (value)
    *value = attributes[index].second;
  return true;
}

bool HttpDateToSeconds(const std::string &date, uint32_t *seconds) {
  int day, year, hour, minute, second;
  char month_name[4] = {0};
  char zone[6] = {0};
  // The weekday is skipped unchecked and isn't counted, which leaves seven fields to match. %5c
  // stores no terminator, so the zero-filled sixth byte of zone provides it; five characters are
  // just enough for "-0500".
  if (sscanf(date.c_str(), "%*3s, %d %3s %d %d:%d:%d %5c", &day, month_name, &year, &hour, &minute,
             &second, zone) < 7)
    return false;
  // Cuts the zone at the first whitespace, so text that follows a short name such as "GMT" doesn't
  // spoil the lookup.
  for (char &c : zone) {
    if (IsSpace(c))
      c = '\0';
  }
  long offset;
  if (!ZoneToSeconds(zone, &offset))
    return false;
  const int month = MonthFromName(month_name);
  // The offset counts east of UTC and is therefore subtracted: 08:00 at -0500 becomes 8 h + 5 h =
  // 13:00 UTC. The month goes from 0-based to 1-based here.
  const long long utc = DaysFromCivil(year, month + 1, day) * 86400LL + hour * 3600LL +
                        minute * 60LL + second - offset;
  *seconds = static_cast<uint32_t>(utc);
  return true;
}

size_t strcpyn(char *buffer, size_t buffer_size, const char *source, size_t source_length) {
  // Returns before buffer_size - 1 can wrap around. With no room even for the terminator, the
  // buffer isn't touched.
  if (buffer_size == 0)
    return 0;
  if (source_length == std::string::npos)
    source_length = strlen(source);
  // Leaves one byte for the terminator. An explicit source_length is taken at its word: that many
  // bytes must be readable, and a NUL among them doesn't stop the copy.
  const size_t count = source_length < buffer_size - 1 ? source_length : buffer_size - 1;
  memcpy(buffer, source, count);
  buffer[count] = '\0';
  return count;
}

} // namespace talk_base
