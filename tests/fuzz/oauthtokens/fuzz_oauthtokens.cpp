// A token reply of the OAuth 1.0 service (form-encoded, from the network) as the signer keeps
// it, and the Authorization header every later request then carries: no reply can add a
// header or end this one.

#include "fuzzsupport.h"

#include "share/oauth.h"

#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::privateHome();
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    OAuth signer;
    signer.setConsumer("consumer-key", "consumer-secret");
    signer.setClock([] { return qint64(1300000000); });
    signer.setRandomSource([] { return quint32(7); });
    signer.parseTokens(bytes.rest());

    const QByteArray header = signer.authorizationHeader(
        QUrl(QStringLiteral("https://api.example.org/v1/users/me?x=1")), OAuth::GET);
    for (const char c : header)
        fuzz::require(uchar(c) >= 0x20 && uchar(c) != 0x7f, "the header holds no control character");
    // Each value stands in quotes of its own: seven parameters, fourteen quotes.
    fuzz::require(header.count('"') == (signer.oauthToken().isEmpty() ? 12 : 14),
                  "no value ends its quotes early");
    return 0;
}
