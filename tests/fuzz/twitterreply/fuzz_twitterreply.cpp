// The Twitter relay's reply (from the network) as the dialog reads a refusal out of it.

#include "fuzzsupport.h"

#include "share/twitterrequests.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    const QByteArray body = bytes.rest();
    const QString refusal = relayRefusal(body);
    fuzz::require(refusal.size() <= body.size(), "a refusal is part of the reply");
    return 0;
}
