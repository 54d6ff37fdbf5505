#pragma once

#include <QString>
#include <exception>

// Base of the three exceptions whose message the application shows in a plain message box.
class ETolvanException : public std::exception
{
public:
    explicit ETolvanException(QString message);
    const QString &message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    QByteArray FWhat;
};

// An error for the user, usually a string-table text formatted with arguments.
class ETolvanUserError : public ETolvanException
{
public:
    using ETolvanException::ETolvanException;
};
