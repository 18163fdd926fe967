/*
 * Emulates an object-store upload endpoint that accepts PUT /<bucket>/<key> only when the
 * OSS-style header signature, the Date and an optional Content-MD5 check out, and keeps accepted
 * objects in a mutex-guarded in-memory map. The PUT route is added through Service::put, so it is
 * logged and subject to the fault switches before its own checks run. The three control routes are
 * added on the raw server and read or clear the same map. The checks run in a fixed order (key id,
 * clock skew, signature, body digest), and the first failure ends the request with an XML error.
 */
#include "objectstore.h"

#include "json.h"
#include "service.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// Allowed difference, in either direction, between the request's Date and the local clock: 900
// seconds, so a Date 901 seconds old is refused.
constexpr long MaxClockSkewSeconds = 15 * 60;

std::string base64Of(const unsigned char *data, size_t length)
{
    return json::base64(std::string(reinterpret_cast<const char *>(data), length));
}

std::string md5Base64(const std::string &body)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_MAX_MD_SIZE leaves room for any digest; MD5 fills 16 bytes, which base64 turns into 24
    // characters.
    EVP_Digest(body.data(), body.size(), digest, &length, EVP_md5(), nullptr);
    return base64Of(digest, length);
}

void sendError(httplib::Response &res, int status, const std::string &code, const std::string &message)
{
    res.status = status;
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>" + message +
                        "</Message></Error>\n",
                    "application/xml");
}

// "Sun, 13 Dec 2026 02:52:30 GMT" to seconds since the epoch; -1 when it is
// not such a date.
long long parseHttpDate(const std::string &text)
{
    std::tm parts{};
    // Requiring strptime to consume the whole string rejects trailing text; timegm then reads the
    // fields as UTC, matching the GMT suffix.
    const char *end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    if (!end || *end != '\0')
        return -1;
    return static_cast<long long>(timegm(&parts));
}

std::string lower(std::string text)
{
    // The unsigned char parameter keeps bytes above 127 from reaching std::tolower as negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

ObjectStore::ObjectStore(std::string accessKeyId, std::string accessKeySecret)
    : m_accessKeyId(std::move(accessKeyId))
    , m_accessKeySecret(std::move(accessKeySecret))
{
}

std::string ObjectStore::sign(const std::string &secret, const std::string &text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-1 gives 20 bytes, so every signature is a 28-character base64 string.
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char *>(text.data()), text.size(), digest, &length);
    return base64Of(digest, length);
}

void ObjectStore::registerRoutes(Service &service)
{
    // The bucket segment may not start with an underscore, so /_control/... paths never reach this
    // handler; the key takes everything after the bucket's slash, further slashes included.
    service.put(R"(/([^/_][^/]*)/(.+))", [this](const httplib::Request &req, httplib::Response &res, const Faults &) {
        const std::string bucket = req.matches[1];
        const std::string key = req.matches[2];

        const std::string authorization = req.get_header_value("Authorization");
        const std::string prefix = "OSS " + m_accessKeyId + ":";
        // Only the "OSS <id>:" prefix is checked here; what follows the colon is compared with the
        // computed signature below.
        if (authorization.compare(0, prefix.size(), prefix) != 0) {
            sendError(res, 403, "InvalidAccessKeyId", "The OSS Access Key Id you provided does not exist.");
            return;
        }
        const std::string date = req.get_header_value("Date");
        const long long sent = parseHttpDate(date);
        // A Date that does not parse gives -1 and is refused with the same skew error as one too
        // far off.
        if (sent < 0 || std::llabs(static_cast<long long>(std::time(nullptr)) - sent) > MaxClockSkewSeconds) {
            sendError(res, 403, "RequestTimeTooSkewed",
                      "The difference between the request time and the current time is too large.");
            return;
        }
        std::vector<std::pair<std::string, std::string>> ossHeaders;
        for (const auto &[name, value] : req.headers) {
            // Names are lowered before matching, so X-OSS-Meta and x-oss-meta both count and are
            // signed under the lowered name.
            const std::string lowered = lower(name);
            if (lowered.compare(0, 6, "x-oss-") == 0)
                ossHeaders.emplace_back(lowered, value);
        }
        // Pairs sort by name and then by value, so repeated x-oss- headers each give their own
        // line in a stable order.
        std::sort(ossHeaders.begin(), ossHeaders.end());
        std::string canonicalHeaders;
        for (const auto &[name, value] : ossHeaders)
            canonicalHeaders += name + ':' + value + '\n';
        const std::string contentMd5 = req.get_header_value("Content-MD5");
        // Missing Content-MD5 or Content-Type headers leave empty lines; a PUT with only a Date
        // and no x-oss- headers signs "PUT\n\n\n<date>\n/<bucket>/<key>".
        const std::string toSign = "PUT\n" + contentMd5 + '\n' + req.get_header_value("Content-Type") + '\n' + date +
                                   '\n' + canonicalHeaders + '/' + bucket + '/' + key;
        if (authorization.substr(prefix.size()) != sign(m_accessKeySecret, toSign)) {
            sendError(res, 403, "SignatureDoesNotMatch",
                      "The request signature we calculated does not match the signature you provided.");
            return;
        }
        // The digest is checked only after the signature, so a bad body with a bad signature gets
        // 403, not 400; without Content-MD5 the check is skipped.
        if (!contentMd5.empty() && contentMd5 != md5Base64(req.body)) {
            sendError(res, 400, "InvalidDigest", "The Content-MD5 you specified is not valid.");
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A second PUT to the same bucket and key replaces the stored object.
            m_objects[{bucket, key}] = Object{req.get_header_value("Content-Type"), req.body};
        }
        res.status = 200;
        // The ETag echoes the client's Content-MD5 rather than a digest computed here; without
        // that header it is an empty quoted string.
        res.set_header("ETag", '"' + contentMd5 + '"');
    });

    auto &server = service.server();
    server.Get("/_control/objects", [this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string out = "[";
        // The map orders entries by bucket and then key, so the listing is sorted that way; an
        // empty store gives "[]".
        for (const auto &[name, object] : m_objects) {
            if (out.size() > 1)
                out += ',';
            out += "{\"bucket\":" + json::quote(name.first) + ",\"key\":" + json::quote(name.second) +
                   ",\"size\":" + std::to_string(object.body.size()) +
                   ",\"contentType\":" + json::quote(object.contentType) + '}';
        }
        res.set_content(out + "]\n", "application/json");
    });
    server.Get(R"(/_control/objects/([^/]+)/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_objects.find({req.matches[1], req.matches[2]});
        if (it == m_objects.end()) {
            res.status = 404;
            res.set_content("no such object\n", "text/plain");
            return;
        }
        res.set_content(it->second.body, "application/octet-stream");
    });
    server.Delete("/_control/objects", [this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_objects.clear();
        res.set_content("{\"ok\":true}\n", "application/json");
    });
}
