#pragma once

#include <string>

class Service;

// The log service's upload endpoint, POST /haloscape/dataUpload: checks the
// body against "Content-MD5" and the "Authorization" signature made with
// signKey, answers 400 or 401 when they do not match, and keeps the records
// it accepted for GET /_control/uploads (DELETE clears them). Records are
// counted by their "msgId", a repeated one once: GET /_control/records; with
// recordsFile the count is kept there and goes on after a restart. Added
// before the file route.
void registerLogUploadRoutes(Service &service, const std::string &signKey, const std::string &recordsFile);

// The signature the endpoint expects: lower-case hex SHA-1 of "POST", the
// Content-MD5 text, the Content-Type, the Date, the signature method and the
// key, joined by "\n".
std::string logUploadSignature(const std::string &contentMd5, const std::string &contentType, const std::string &date,
                               const std::string &method, const std::string &signKey);
