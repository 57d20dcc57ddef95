#include "util/LazyLibrary.h"
#include <QHash>
#include <QMutex>
#include <QtGlobal>
#include <dlfcn.h>

namespace kv::lazy {

namespace {
QMutex mutex;
QHash<QByteArray, void *> &handles()
{
    static QHash<QByteArray, void *> h;
    return h;
}

void *handle(const char *soname, QString *error)
{
    QMutexLocker lock(&mutex);
    const QByteArray key(soname);
    if (void *h = handles().value(key))
        return h;
    // Never closed: the functions resolved from it stay valid for the program's life.
    void *h = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        if (error)
            *error = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    handles().insert(key, h);
    return h;
}
} // namespace

bool open(const char *soname, QString *error)
{
    return handle(soname, error) != nullptr;
}

void *symbol(const char *soname, const char *name)
{
    QString error;
    void *h = handle(soname, &error);
    if (!h)
        qFatal("%s could not be loaded: %s", soname, qPrintable(error));
    void *f = ::dlsym(h, name);
    if (!f)
        qFatal("%s has no %s: it is not the library the program was built against", soname, name);
    return f;
}

} // namespace kv::lazy
