#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// An environment variable set to a value while the object lives; its former value (or its
// absence) comes back afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char *variable, const QByteArray &value)
        : FVariable(variable), FHadValue(qEnvironmentVariableIsSet(variable)), FPrevious(qgetenv(variable))
    {
        qputenv(FVariable, value);
    }
    ~ScopedEnv()
    {
        if (FHadValue)
            qputenv(FVariable, FPrevious);
        else
            qunsetenv(FVariable);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *FVariable;
    bool FHadValue;
    QByteArray FPrevious;
};

// A temporary folder that an environment variable (XDG_CONFIG_HOME, XDG_STATE_HOME, ...) points
// at while the object lives; the variable's former value comes back afterwards.
class ScopedEnvDir
{
public:
    explicit ScopedEnvDir(const char *variable) : FEnv(variable, FDir.path().toLocal8Bit()) {}
    ScopedEnvDir(const ScopedEnvDir &) = delete;
    ScopedEnvDir &operator=(const ScopedEnvDir &) = delete;

    bool isValid() const { return FDir.isValid(); }
    QString path() const { return FDir.path(); }

private:
    QTemporaryDir FDir; // made before the variable points at it
    ScopedEnv FEnv;
};

} // namespace testsupport
