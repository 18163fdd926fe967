/*
 * Imitates the log service's upload endpoint. Each POST is checked in a fixed order: the body's
 * MD5, then the signature method, then the SHA-1 signature built by logUploadSignature through
 * hexDigest. Only a request that passes all three is kept in a RequestLog and has its msgId values
 * counted by RecordCount. Both objects are held by shared_ptrs that the upload route and the
 * control routes capture, so all routes see the same state after registration returns.
 */
#include "logupload.h"

#include "json.h"
#include "requestlog.h"
#include "service.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Returns the digest as lower-case hex, two characters per byte, or an empty string when OpenSSL
// fails.
std::string hexDigest(const EVP_MD *md, const std::string &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr) != 1)
        return std::string();
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0f];
    }
    return out;
}

// The records the service has taken, by msgId: a record sent again (the
// program could not tell that its first upload arrived) is counted once.
// With a file, the count outlives the service: every new msgId is added to
// it as it arrives, and a service started again on the same file goes on
// from there (a test that stops and restarts the service still counts each
// record once).
class RecordCount
{
public:
    // Loads the ids kept by an earlier run, skipping blank lines and duplicates, before opening
    // the file for appending, so loaded ids are not written twice.
    explicit RecordCount(std::string path)
        : m_path(std::move(path))
    {
        if (m_path.empty())
            return;
        std::ifstream kept(m_path);
        for (std::string msgId; std::getline(kept, msgId);) {
            if (!msgId.empty() && m_seen.insert(msgId).second)
                m_order.push_back(msgId);
        }
        m_file.open(m_path, std::ios::app);
    }
    void add(const std::vector<std::string> &msgIds)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string &msgId : msgIds) {
            // One id a line in the file: an id with a line break is no id.
            if (msgId.empty() || msgId.find_first_of("\r\n") != std::string::npos)
                continue;
            // A new id is appended and flushed at once, so ids counted before a crash are still in
            // the file; an id seen before only raises the repeated count.
            if (m_seen.insert(msgId).second) {
                m_order.push_back(msgId);
                if (m_file.is_open())
                    m_file << msgId << '\n' << std::flush;
            } else {
                ++m_repeated;
            }
        }
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.clear();
        m_order.clear();
        m_repeated = 0;
        if (m_file.is_open()) {
            m_file.close();
            // Reopening with trunc empties the file, so a restart after a clear also starts from
            // zero.
            m_file.open(m_path, std::ios::trunc);
        }
    }
    std::string toJson() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string out = "{\"distinct\":" + std::to_string(m_order.size()) +
                          ",\"repeated\":" + std::to_string(m_repeated) + ",\"msgIds\":[";
        // Ids come out in the order they first arrived, including those loaded from the file.
        for (size_t i = 0; i < m_order.size(); ++i)
            out += (i ? "," : "") + json::quote(m_order[i]);
        return out + "]}\n";
    }

private:
    const std::string m_path;
    std::ofstream m_file;
    mutable std::mutex m_mutex;
    std::set<std::string> m_seen;
    std::vector<std::string> m_order;
    // Not written to the file, so after a restart it starts again from 0.
    size_t m_repeated = 0;
};

void refuse(httplib::Response &res, int status, const std::string &reason)
{
    res.status = status;
    // Errors use the same {"code","msg"} shape as the success answer, with code set to the HTTP
    // status.
    res.set_content("{\"code\":" + std::to_string(status) + ",\"msg\":" + json::quote(reason) + "}\n",
                    "application/json");
}

} // namespace

std::string logUploadSignature(const std::string &contentMd5, const std::string &contentType, const std::string &date,
                               const std::string &method, const std::string &signKey)
{
    // A header missing from the request joins as an empty string, and its newlines stay in place,
    // so the field positions never shift.
    return hexDigest(EVP_sha1(),
                     "POST\n" + contentMd5 + '\n' + contentType + '\n' + date + '\n' + method + '\n' + signKey);
}

void registerLogUploadRoutes(Service &service, const std::string &signKey, const std::string &recordsFile)
{
    auto accepted = std::make_shared<RequestLog>();
    auto records = std::make_shared<RecordCount>(recordsFile);

    service.post("/haloscape/dataUpload",
                 [accepted, records, signKey](const httplib::Request &req, httplib::Response &res, const Faults &) {
                     const std::string contentMd5 = req.get_header_value("Content-MD5");
                     // The header must hold the lower-case hex MD5 of the body; because the
                     // compare is exact, base64 or upper-case hex is refused.
                     if (contentMd5 != hexDigest(EVP_md5(), req.body)) {
                         refuse(res, 400, "Content-MD5 does not match the body");
                         return;
                     }
                     const std::string method = req.get_header_value("cms-signature");
                     if (method != "sha1") {
                         refuse(res, 401, "unknown signature method");
                         return;
                     }
                     const std::string expected = logUploadSignature(contentMd5, req.get_header_value("Content-Type"),
                                                                     req.get_header_value("Date"), method, signKey);
                     // The header must equal the hex SHA-1 exactly, so any extra text such as a
                     // scheme word makes it fail.
                     if (req.get_header_value("Authorization") != expected) {
                         refuse(res, 401, "bad signature");
                         return;
                     }
                     // The request is logged even when its body is no array of objects; msgIds are
                     // counted only when the body parses.
                     accepted->record(req);
                     if (const auto msgIds = json::arrayObjectStrings(req.body, "msgId"))
                         records->add(*msgIds);
                     res.set_content("{\"code\":0,\"msg\":\"ok\"}\n", "application/json");
                 });

    // Control routes: neither logged nor subject to faults.
    auto &server = service.server();
    server.Get("/_control/uploads", [accepted](const httplib::Request &, httplib::Response &res) {
        res.set_content(accepted->toJson(), "application/json");
    });
    // One DELETE clears both the upload log and the msgId count, including the count's file.
    server.Delete("/_control/uploads", [accepted, records](const httplib::Request &, httplib::Response &res) {
        accepted->clear();
        records->clear();
        res.set_content("{\"ok\":true}\n", "application/json");
    });
    server.Get("/_control/records", [records](const httplib::Request &, httplib::Response &res) {
        res.set_content(records->toJson(), "application/json");
    });
}
