#pragma once

#include <QByteArray>

// What a web server answered to one GET.
struct HttpAnswer {
    int status = 0;
    QByteArray location;
    QByteArray body;
};

// Sends "GET <target> HTTP/1.0" to 127.0.0.1:port exactly as given (no normalisation of the
// path, no redirect followed) and reads the answer until the server closes the connection.
HttpAnswer HttpGet(quint16 port, const QByteArray& target);
