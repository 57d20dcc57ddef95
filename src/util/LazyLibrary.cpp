#include "util/LazyLibrary.h"
#include <QHash>
#include <QMutex>
#include <QtGlobal>
#include <dlfcn.h>

namespace kv::lazy {

namespace {
// Both outlive every object of the program: a reader, printer or mail object that a
// static holds is destroyed at exit after any table would be, and may still call
// through a function it resolves only then.
QMutex &mutex()
{
    static auto *m = new QMutex;
    return *m;
}
QHash<QByteArray, void *> &handles()
{
    static auto *h = new QHash<QByteArray, void *>;
    return *h;
}

void *handle(const char *soname, QString *error)
{
    QMutexLocker lock(&mutex());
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
