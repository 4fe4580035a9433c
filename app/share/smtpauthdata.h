#pragma once

#include <QString>

// The account a letter is sent from.
struct SmtpAuthData
{
    // Sender address: MAIL FROM and the address of From and Reply-To.
    QString mailAddress;
    // User name for AUTH LOGIN.
    QString login;
    // Sender's name in From and Reply-To.
    QString displayName;
    QString password;
    // Server port as decimal text; empty or not a number means 587.
    QString port;
    // TLS from the first byte (implicit TLS) instead of a plain connection.
    bool useSsl = false;
    // Without useSsl: the plain connection is upgraded with STARTTLS before AUTH, and a server
    // that does not offer it fails the letter before the password goes out. False only when
    // the user has chosen a server without any encryption: then nothing is encrypted and the
    // password goes in clear.
    bool startTls = true;
};
