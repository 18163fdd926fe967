#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

class Service;

// The object-store endpoint: PUT /<bucket>/<key> with the store's header
// signature
//   Authorization: OSS <key id>:<base64 HMAC-SHA1(secret, string to sign)>
//   string to sign = VERB \n Content-MD5 \n Content-Type \n Date \n
//                    x-oss-* headers (lower case, sorted, "name:value\n")
//                    /<bucket>/<key>
// A missing or wrong signature, another key id or a Date more than 15
// minutes off gets 403 with an <Error> document; a Content-MD5 that does not
// match the body gets 400. Accepted objects are kept in memory for tests:
// GET /_control/objects lists them, GET /_control/objects/<bucket>/<key>
// returns the bytes, DELETE /_control/objects forgets them.
class ObjectStore
{
public:
    ObjectStore(std::string accessKeyId, std::string accessKeySecret);

    void registerRoutes(Service &service);

    // base64(HMAC-SHA1(secret, text)).
    static std::string sign(const std::string &secret, const std::string &text);

private:
    struct Object
    {
        std::string contentType;
        std::string body;
    };

    std::string m_accessKeyId;
    std::string m_accessKeySecret;
    std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, Object> m_objects; // by bucket, key
};
