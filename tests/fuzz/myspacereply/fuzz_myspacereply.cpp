// The MySpace service's JSON replies (from the network) as the dialog reads the user's id and
// the album ids out of them, which then go into request addresses.

#include "fuzzsupport.h"

#include "share/myspacerequests.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    const QByteArray reply = bytes.rest();
    mySpaceUserId(reply);
    const QStringList albums = mySpaceAlbumIds(reply);
    fuzz::require(albums.size() <= reply.size(), "no more albums than the reply names");
    return 0;
}
