// The OAuth 1.0 signer: the protocol's published worked example, HMAC-SHA1 against RFC 2202,
// percent-encoding, the base string and token replies.

#include "share/oauth.h"

#include "testutils.h"

#include <QtTest>

#include <memory>

namespace {

// The 62 characters a nonce is drawn from, in the order the signer indexes them: index 0 is 'a'
// and 61 is '9', which nonceAlphabet() checks and drawing() inverts with strchr.
const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A random source that makes the signer draw exactly `nonce`.
OAuth::RandomSource drawing(const QByteArray &nonce)
{
    // Each call yields the alphabet index of the next character plus 62000; since 62000 is 62 ×
    // 1000, the signer's modulo gives the index back: 'k' is index 10, drawn as 62010, and 62010 %
    // 62 = 10.
    return [nonce, index = 0]() mutable {
        // The index wraps, so after the last character the nonce starts over; nonce must not be
        // empty and must hold only characters of alphabet, since the index is the offset strchr
        // finds.
        const char wanted = nonce.at(index++ % nonce.size());
        // Past the first lap of the alphabet, so the signer has to take the number modulo 62.
        return quint32(std::strchr(alphabet, wanted) - alphabet) + 62 * 1000;
    };
}

// The value of `name` in an Authorization header.
QByteArray headerValue(const QByteArray &header, const QByteArray &name)
{
    // The equals sign and opening quote are part of the key, so a name matches only a whole
    // parameter in the form name="value".
    const QByteArray key = name + "=\"";
    const int start = header.indexOf(key);
    if (start < 0)
        return {};
    const int from = start + key.size();
    // The value runs to the next double quote, so it comes back still percent-encoded as the
    // header carries it; for oauth_nonce="abc", from lands on the a and the length is 3.
    return header.mid(from, header.indexOf('"', from) - from);
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills rows that its namesake
// reads with QFETCH, once per row.
class TestOAuth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workedExample();
    void hmacSha1_data();
    void hmacSha1();
    void percentEncoding_data();
    void percentEncoding();
    void baseString_data();
    void baseString();
    void withoutToken();
    void parseTokens_data();
    void parseTokens();
    void twoCallsInOneSecond();
    void nonceAlphabet();

private:
    // A signer reads the studio's consumer pair from the settings: not the real user's.
    std::unique_ptr<TestHome> home;
};

void TestOAuth::initTestCase()
{
    // Made once before the first test and held until the test object goes away, so every signer in
    // every test reads the same settings.
    home = std::make_unique<TestHome>();
}

void TestOAuth::workedExample()
{
    // The worked example of OAuth Core 1.0, appendix A.5.
    OAuth oauth;
    oauth.setConsumer("dpf43f3p2l4k3l03", "kd24iq12o263ja94");
    oauth.setOauthToken("nnpp935s01sl7vtp");
    oauth.setOauthTokenSecret("pfsferu6ol9j7j98");
    // The clock and random source give the example's timestamp and nonce, so authorizationHeader
    // draws the very values passed by hand to signatureBaseString below, and both checks describe
    // one signature.
    oauth.setClock([] { return qint64(1191242096); });
    oauth.setRandomSource(drawing("kllo9940pd9333jh"));
    // file and size are signed in the base string, but only oauth_ parameters appear in the
    // header.
    const QUrl url(QStringLiteral("http://photos.example.net/photos?file=vacation.jpg&size=original"));

    // Parameters sort by name, so file comes before the oauth_ ones and size after them;
    // oauth_signature is not part of the string it signs, and the three parts join with bare
    // ampersands while those inside a part become %26.
    QCOMPARE(
        oauth.signatureBaseString(url, OAuth::GET, "1191242096", "kllo9940pd9333jh"),
        QByteArray("GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%"
                   "3Ddpf43f3p2l4k3l03%26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1%"
                   "26oauth_timestamp%3D1191242096%26oauth_token%3Dnnpp935s01sl7vtp%26oauth_version%3D1.0%"
                   "26size%3Doriginal"));
    // tR3+Ty81lMeYAr/Fid0kMTYa/WM= with its plus, slashes and equals sign percent-encoded.
    QCOMPARE(
        oauth.authorizationHeader(url, OAuth::GET),
        QByteArray("OAuth oauth_consumer_key=\"dpf43f3p2l4k3l03\",oauth_token=\"nnpp935s01sl7vtp\","
                   "oauth_signature_method=\"HMAC-SHA1\",oauth_signature=\"tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%"
                   "3D\",oauth_timestamp=\"1191242096\",oauth_nonce=\"kllo9940pd9333jh\","
                   "oauth_version=\"1.0\""));
}

void TestOAuth::hmacSha1_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    // Digests are lower-case hex because the check compares against QByteArray::toHex(), which
    // writes lower case.
    QTest::addColumn<QByteArray>("digest");

    // 80 bytes, more than SHA-1's 64-byte block, so HMAC must hash the key down first; rows 6 and
    // 7 share it.
    const QByteArray longKey(80, '\xaa');
    QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                       << QByteArray("b617318655057264e28bc0b6fb378c8ef146be00");
    QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                       << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                       << QByteArray("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    QTest::newRow("4") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                       << QByteArray(50, '\xcd') << QByteArray("4c9007f4026250c6bc8414f9bf50c86c2d7235da");
    QTest::newRow("5") << QByteArray(20, '\x0c') << QByteArray("Test With Truncation")
                       << QByteArray("4c1a03424b55e07fe7f27be1d58bb9324a9a5a04");
    QTest::newRow("6: key longer than a block")
        << longKey << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
        << QByteArray("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    QTest::newRow("7: key and data longer than a block")
        << longKey << QByteArray("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data")
        << QByteArray("e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
}

void TestOAuth::hmacSha1()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, digest);
    // The leading :: picks the free function; without it, lookup inside this member finds the slot
    // TestOAuth::hmacSha1 first.
    QCOMPARE(::hmacSha1(key, data).toHex(), digest);
}

void TestOAuth::percentEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoded");

    // Only letters, digits and - . _ ~ stay as they are; every other byte becomes a percent sign
    // and two upper-case hex digits.
    QTest::newRow("unreserved stay") << QByteArray("AZaz09-._~") << QByteArray("AZaz09-._~");
    QTest::newRow("name=value") << QByteArray("a=b") << QByteArray("a%3Db");
    QTest::newRow("base64 signs") << QByteArray("+/=") << QByteArray("%2B%2F%3D");
    QTest::newRow("reserved") << QByteArray(":/?#[]@!$&'()*,;")
                              << QByteArray("%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2C%3B");
    QTest::newRow("space and percent") << QByteArray(" %") << QByteArray("%20%25");
    // The percent sign is encoded too, so %20 becomes %2520: a value must go through the encoder
    // once only.
    QTest::newRow("encoded already") << QByteArray("a%20b") << QByteArray("a%2520b");
    // Encoding goes byte by byte: é's two UTF-8 bytes give two escapes, and 0x7f is escaped like
    // any other byte.
    QTest::newRow("UTF-8, upper-case digits") << QByteArray("\xc3\xa9\x7f") << QByteArray("%C3%A9%7F");
}

void TestOAuth::percentEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoded);
    QCOMPARE(oauthPercentEncode(bytes), encoded);
}

void TestOAuth::baseString_data()
{
    QTest::addColumn<QString>("url");
    // Stored as an int, a type QTest columns take, and cast back to OAuth::HttpMethod in
    // baseString().
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("expected");

    // The five oauth_ parameters for consumer ck, timestamp 7 and nonce n with no token, already
    // encoded once as in the base string; each row places its query items before or after this
    // block by sort order.
    const QByteArray oauth = "oauth_consumer_key%3Dck%26oauth_nonce%3Dn%26oauth_signature_method%3DHMAC-SHA1%"
                             "26oauth_timestamp%3D7%26oauth_version%3D1.0";
    QTest::newRow("query items sorted among the oauth ones")
        << "http://api.example.test/1.0/x?title=a&description=b" << int(OAuth::GET)
        << "GET&http%3A%2F%2Fapi.example.test%2F1.0%2Fx&description%3Db%26" + oauth + "%26title%3Da";
    // My%20clip%21 decodes to "My clip!", encodes back to My%20clip%21, then is encoded once more
    // in the base string, giving %2520 and %2521.
    QTest::newRow("encoded items are encoded once more")
        << "http://api.example.test/v?title=My%20clip%21" << int(OAuth::POST)
        << "POST&http%3A%2F%2Fapi.example.test%2Fv&" + oauth + "%26title%3DMy%2520clip%2521";
    // RFC 5849 3.4.1.3: query items are decoded (as a form: "+" is a space) and encoded again,
    // then sorted by name and by value; the expected strings were computed with Python's
    // urllib, the way a verifying service computes them.
    QTest::newRow("raw !*'() and +") << "http://api.example.test/v?title=it's+(a)+*clip*!" << int(OAuth::GET)
                                     << "GET&http%3A%2F%2Fapi.example.test%2Fv&" + oauth +
                                            "%26title%3Dit%2527s%2520%2528a%2529%2520%252Aclip%252A%2521";
    // Sorting is by name, then value, not by the joined pair: joined, a-b=1 would lead since '-'
    // sorts before '=', but the name a is a prefix of a-b and goes first; the two x values then
    // sort a before b.
    QTest::newRow("sorted by name, then by value")
        << "http://api.example.test/v?a-b=1&a=2&x=b&x=a" << int(OAuth::GET)
        << "GET&http%3A%2F%2Fapi.example.test%2Fv&a%3D2%26a-b%3D1%26" + oauth + "%26x%3Da%26x%3Db";
    // b5's %3D%253D decodes to =%3D, re-encodes to %3D%253D and becomes %253D%25253D; c%40 decodes
    // to c@ and ends as c%2540 with its empty value after the =; all four precede the oauth_
    // block.
    QTest::newRow("the protocol's own example query")
        << "http://api.example.test/v?b5=%3D%253D&a3=a&c%40=&a2=r%20b" << int(OAuth::GET)
        << "GET&http%3A%2F%2Fapi.example.test%2Fv&a2%3Dr%2520b%26a3%3Da%26b5%3D%253D%25253D%26c%2540%3D%26" +
               oauth;
    QTest::newRow("UTF-8") << "http://api.example.test/v?name=%E2%9C%93" << int(OAuth::GET)
                           << "GET&http%3A%2F%2Fapi.example.test%2Fv&name%3D%25E2%259C%2593%26" + oauth;
    QTest::newRow("usual port left out") << "https://api.example.test:443/v" << int(OAuth::PUT)
                                         << "PUT&https%3A%2F%2Fapi.example.test%2Fv&" + oauth;
    // A port other than 443 for https stays in the signed address, and a bare ? with an empty
    // query adds no parameter.
    QTest::newRow("other port signed") << "http://127.0.0.1:8080/v?" << int(OAuth::DELETE)
                                       << "DELETE&http%3A%2F%2F127.0.0.1%3A8080%2Fv&" + oauth;
}

void TestOAuth::baseString()
{
    QFETCH(QString, url);
    QFETCH(int, method);
    QFETCH(QByteArray, expected);

    OAuth oauth;
    oauth.setConsumer("ck", "cs");
    QCOMPARE(oauth.signatureBaseString(QUrl(url), OAuth::HttpMethod(method), "7", "n"), expected);
}

void TestOAuth::withoutToken()
{
    OAuth oauth;
    oauth.setConsumer("ck", "cs");
    oauth.setClock([] { return qint64(1700000000); });
    const QUrl url(QStringLiteral("https://api.example.test/request_token"));
    // The clock is fixed but the random source is the default, so the nonce is known only once
    // read back from the header.
    const QByteArray header = oauth.authorizationHeader(url, OAuth::GET);
    QVERIFY(header.startsWith("OAuth oauth_consumer_key=\"ck\",oauth_signature_method=\"HMAC-SHA1\","));
    QVERIFY(!header.contains("oauth_token"));
    QVERIFY(!header.contains("realm") && !header.contains("callback"));
    // The only space follows OAuth: parameters are separated by bare commas.
    QCOMPARE(header.count(' '), 1);
    // Signed with the consumer secret and an empty token secret.
    const QByteArray base =
        oauth.signatureBaseString(url, OAuth::GET, "1700000000", headerValue(header, "oauth_nonce"));
    // The header carries the signature percent-encoded, so it is decoded back to base64; the key
    // cs& is the consumer secret cs, an ampersand and an empty token secret.
    QCOMPARE(QByteArray::fromPercentEncoding(headerValue(header, "oauth_signature")),
             ::hmacSha1("cs&", base).toBase64());
}

void TestOAuth::parseTokens_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("secret");

    QTest::newRow("token first") << QByteArray("oauth_token=abc&oauth_token_secret=def") << QByteArray("abc")
                                 << QByteArray("def");
    QTest::newRow("secret first, among others")
        << QByteArray("x=1&oauth_token_secret=def&oauth_callback_confirmed=true&oauth_token=abc")
        << QByteArray("abc") << QByteArray("def");
    // Each expected value is the reply's value decoded as a form and encoded again by the rules
    // percentEncoding checks: a%2Bb decodes to a+b and encodes back to a%2Bb.
    QTest::newRow("kept encoded") << QByteArray("oauth_token=a%2Bb&oauth_token_secret=c%3Dd")
                                  << QByteArray("a%2Bb") << QByteArray("c%3Dd");
    // A missing secret comes out empty, not as the old secret set before parsing.
    QTest::newRow("secret missing") << QByteArray("oauth_token=abc") << QByteArray("abc") << QByteArray();
    QTest::newRow("error page") << QByteArray("oauth_problem=signature_invalid") << QByteArray()
                                << QByteArray();
    // Whatever a reply holds comes out percent-encoded: nothing of it can end the
    // Authorization header or one of its quoted values.
    QTest::newRow("line break and a header") << QByteArray("oauth_token=a\r\nX-Evil: 1&oauth_token_secret=s")
                                             << QByteArray("a%0D%0AX-Evil%3A%201") << QByteArray("s");
    // Decoding first keeps an escaped line break as %0D%0A instead of %250D%250A.
    QTest::newRow("encoded line break") << QByteArray("oauth_token=a%0D%0Ab&oauth_token_secret=s")
                                        << QByteArray("a%0D%0Ab") << QByteArray("s");
    QTest::newRow("quotes and commas") << QByteArray("oauth_token=a\",oauth_x=\"y&oauth_token_secret=\"")
                                       << QByteArray("a%22%2Coauth_x%3D%22y") << QByteArray("%22");
    // Built with + because a string literal would end at the zero byte; the NUL comes out as %00.
    QTest::newRow("NUL") << (QByteArray("oauth_token=a") + '\0' + "b&oauth_token_secret=s")
                         << QByteArray("a%00b") << QByteArray("s");
    // + decodes to a space, written %20, and the lower-case %2f comes back as %2F.
    QTest::newRow("plus is a space, lower-case escapes")
        << QByteArray("oauth_token=a+b%2fc&oauth_token_secret=s") << QByteArray("a%20b%2Fc")
        << QByteArray("s");
}

void TestOAuth::parseTokens()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, secret);

    OAuth oauth;
    // Both start non-empty, so each row shows parseTokens overwriting them, even with nothing.
    oauth.setOauthToken("old");
    oauth.setOauthTokenSecret("old secret");
    oauth.parseTokens(reply);
    QCOMPARE(oauth.oauthToken(), token);
    QCOMPARE(oauth.oauthTokenSecret(), secret);
    // Read again through Qt's property system, which must give the same bytes as the getter.
    QCOMPARE(oauth.property("oauthToken").toByteArray(), token);

    // The header carries its seven parameters and nothing else, each value in quotes of its own.
    const QByteArray header =
        oauth.authorizationHeader(QUrl(QStringLiteral("https://api.example.test/v")), OAuth::GET);
    // Every byte must be printable ASCII, so no CR, LF or NUL from a reply reaches the header.
    for (const char c : header)
        QVERIFY2(c >= 0x20 && c < 0x7f, header.constData());
    // With a token, seven quoted values give 14 quotes and six commas; without one, oauth_token is
    // left out, giving 12 and five, and a quote or comma leaking from a value would change either
    // count.
    QCOMPARE(header.count('"'), token.isEmpty() ? 12 : 14);
    QCOMPARE(header.count(','), token.isEmpty() ? 5 : 6);
}

void TestOAuth::twoCallsInOneSecond()
{
    // Two signers made in the same second, each signing twice: same timestamps, all nonces
    // different. A second may turn between the calls; then try again.
    const QUrl url(QStringLiteral("https://api.example.test/v"));
    // If a second turns between the four calls, the timestamps differ and the loop retries with
    // two new signers.
    for (int attempt = 0; attempt < 5; ++attempt) {
        OAuth first;
        OAuth second;
        const QList<QByteArray> headers{
            first.authorizationHeader(url, OAuth::GET), first.authorizationHeader(url, OAuth::GET),
            second.authorizationHeader(url, OAuth::GET), second.authorizationHeader(url, OAuth::GET)};
        QSet<QByteArray> timestamps;
        QSet<QByteArray> nonces;
        for (const QByteArray &header : headers) {
            timestamps << headerValue(header, "oauth_timestamp");
            nonces << headerValue(header, "oauth_nonce");
        }
        if (timestamps.size() != 1)
            continue;
        // Four different nonces: none repeats within a signer or between the two.
        QCOMPARE(nonces.size(), 4);
        const qint64 stamp = timestamps.values().first().toLongLong();
        QVERIFY(qAbs(stamp - QDateTime::currentSecsSinceEpoch()) <= 1);
        return;
    }
    QFAIL("every attempt crossed a second");
}

void TestOAuth::nonceAlphabet()
{
    OAuth oauth;
    quint32 next = 0;
    // next is captured by reference, so setting it below changes the next draw.
    oauth.setRandomSource([&next] { return next++; });
    // 16 characters, index taken modulo 62: the alphabet in order, and round again.
    QCOMPARE(oauth.generateNonce(), QByteArray("abcdefghijklmnop"));
    next = 60;
    // Draws 60 to 75: 60 is '8', 61 is '9', then 62 wraps to 'a' for 14 more letters.
    QCOMPARE(oauth.generateNonce(), QByteArray("89abcdefghijklmn"));
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOAuth)
#include "tst_oauth.moc"
