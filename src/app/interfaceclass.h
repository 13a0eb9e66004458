#pragma once

class QvRegistryExW;
class volatileclass;

// The persistent interface settings, read and written through the shared registry
// object. Their fields come with the settings records.
class interfaceclass
{
public:
    interfaceclass(QvRegistryExW *registry, volatileclass *runtime)
        : m_registry(registry), m_runtime(runtime)
    {
    }
    interfaceclass(const interfaceclass &) = delete;
    interfaceclass &operator=(const interfaceclass &) = delete;

    QvRegistryExW *registry() const { return m_registry; }
    volatileclass *runtime() const { return m_runtime; }

private:
    QvRegistryExW *m_registry; // not owned; the program's shared object, may be null
    volatileclass *m_runtime;  // not owned
};
