#pragma once

#include <atomic>

// The program-wide, nullable registration of one service interface: the window or
// engine that implements it registers itself while it exists, so the core can be
// built and tested before that window does. Null means "not available".
template <class Service> class ServiceRegistration
{
public:
    static Service *get() { return s_current.load(std::memory_order_acquire); }
    static void set(Service *service) { s_current.store(service, std::memory_order_release); }

private:
    static inline std::atomic<Service *> s_current = nullptr;
};

// Registers a service for the life of the scope and puts the previous one back.
template <class Service> class ScopedServiceRegistration
{
public:
    explicit ScopedServiceRegistration(Service *service)
        : m_previous(ServiceRegistration<Service>::get())
    {
        ServiceRegistration<Service>::set(service);
    }
    ScopedServiceRegistration(const ScopedServiceRegistration &) = delete;
    ScopedServiceRegistration &operator=(const ScopedServiceRegistration &) = delete;
    ~ScopedServiceRegistration() { ServiceRegistration<Service>::set(m_previous); }

private:
    Service *m_previous; // not owned
};
