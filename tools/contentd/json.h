#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// Just enough JSON for the control endpoints: writing escaped strings,
// reading one flat object of strings, numbers and booleans, and the ids of
// the records of a log upload.
namespace json {

// The text as a quoted JSON string. Bytes that are not valid UTF-8 are
// replaced by U+FFFD so the output always parses.
std::string quote(const std::string &text);

// A flat object: every value is kept as text (numbers and booleans as
// written, strings unescaped). Nested objects or arrays make it fail.
using FlatObject = std::map<std::string, std::string>;
std::optional<FlatObject> parseFlatObject(const std::string &text);

// For a JSON array of objects (the log service's records), the string value
// of key in each object, in order ("" where it is missing or no string).
// Null when the text is no such array.
std::optional<std::vector<std::string>> arrayObjectStrings(const std::string &text, const std::string &key);

bool isValidUtf8(const std::string &text);
std::string base64(const std::string &data);

} // namespace json
