#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A temporary folder that an environment variable (XDG_CONFIG_HOME, XDG_STATE_HOME, ...) points
// at while the object lives; the variable's former value comes back afterwards.
class ScopedEnvDir
{
public:
    explicit ScopedEnvDir(const char *variable)
        : FVariable(variable), FHadValue(qEnvironmentVariableIsSet(variable)), FPrevious(qgetenv(variable))
    {
        qputenv(FVariable, FDir.path().toLocal8Bit());
    }
    ~ScopedEnvDir()
    {
        if (FHadValue)
            qputenv(FVariable, FPrevious);
        else
            qunsetenv(FVariable);
    }
    ScopedEnvDir(const ScopedEnvDir &) = delete;
    ScopedEnvDir &operator=(const ScopedEnvDir &) = delete;

    bool isValid() const { return FDir.isValid(); }
    QString path() const { return FDir.path(); }

private:
    const char *FVariable;
    bool FHadValue;
    QByteArray FPrevious;
    QTemporaryDir FDir;
};

} // namespace testsupport
