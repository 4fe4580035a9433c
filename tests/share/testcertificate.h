#pragma once

// Throwaway certificates for the tests' own servers on 127.0.0.1.

#include "testutils.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

// Makes a self-signed certificate for 127.0.0.1 and localhost in `folder`, named by `name`;
// returns false when openssl failed.
inline bool makeCertificate(const QString &folder, const QString &name)
{
    return !runTool(QStringLiteral("openssl"),
                    {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                     QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                     QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
                     QStringLiteral("-keyout"), folder + QStringLiteral("/") + name + QStringLiteral(".key"),
                     QStringLiteral("-out"), folder + QStringLiteral("/") + name + QStringLiteral(".pem")})
                .isNull();
}

// Lets every TLS connection of this process trust the certificate, as if a CA had signed it.
inline void trustCertificate(const QString &pemPath)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(pemPath));
    QSslConfiguration::setDefaultConfiguration(configuration);
}
