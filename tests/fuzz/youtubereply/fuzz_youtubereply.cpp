// The YouTube sign-in's reply (ClientLogin, from the network) as the uploader takes its token,
// and the upload request that then carries it: no reply can add a header or end one.

#include "fuzzsupport.h"

#include "share/youtuberequests.h"

#include <QNetworkRequest>
#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    const QByteArray token = clientLoginToken(bytes.rest());
    const QNetworkRequest request =
        youTubeUploadRequest(QUrl(QStringLiteral("https://uploads.example.org")), token, "developer-key",
                             QStringLiteral("/v/clip.avi"), 1000);
    for (const QByteArray &name : request.rawHeaderList()) {
        for (const char c : request.rawHeader(name))
            fuzz::require(uchar(c) >= 0x20 && uchar(c) != 0x7f, "no header holds a control character");
    }
    return 0;
}
