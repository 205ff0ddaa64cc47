#ifndef WAYFIX_SENSOREVENTS_H
#define WAYFIX_SENSOREVENTS_H

#include <cstddef>
#include <vector>

#include "LocationEngine/Wayfix_Extension.h"
#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_ScanInfo.h"

namespace tarvo {

// Declarations are enough here, since this header handles both types only through pointers.
class IConfigOptions;
class ILocalizationTargetState;

// Listener interfaces. Payload vectors are the caller's: a listener sees what
// earlier listeners left in them.
//
// Hosts hand the library listener objects of their own, so these interfaces
// (and the sources) have nothing but their operations in the virtual table:
// the first operation sits in slot 0. Nobody deletes through them, hence the
// protected non-virtual destructors.
class IBLEScanEventsListener {
public:
    // A virtual function put in front of this one, a virtual destructor included, would shift the
    // slot that host objects fill. The same holds for the first operation of each interface below.
    virtual void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) = 0;

protected:
    ~IBLEScanEventsListener() = default;
};

class IAccelerometerEventsListener {
public:
    virtual void OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>& samples) = 0;

protected:
    ~IAccelerometerEventsListener() = default;
};

class IOrientationEventsListener {
public:
    virtual void OnOrientationUpdated(std::vector<OrientationScanInfo>& samples) = 0;

protected:
    ~IOrientationEventsListener() = default;
};

class IBarometerEventsListener {
public:
    // SensorEventsSourceImpl passes the batch by mutable reference, so a listener that needs the
    // samples after the call must copy them.
    virtual void OnBarometerUpdated(std::vector<PressureScanInfo>& samples) = 0;

protected:
    ~IBarometerEventsListener() = default;
};

class IMagneticsEventsListener {
public:
    virtual void OnMagneticsUpdated(std::vector<MagneticScanInfo>& samples) = 0;

protected:
    ~IMagneticsEventsListener() = default;
};

class IGPSEventsListener {
public:
    virtual void OnGPSUpdated(std::vector<GPSScanInfo>& samples) = 0;

protected:
    ~IGPSEventsListener() = default;
};

class IWifiEventsListener {
public:
    virtual void OnWifiUpdated(std::vector<WifiScanInfo>& scans) = 0;

protected:
    ~IWifiEventsListener() = default;
};

class IWalkingStateEventListener {
public:
    // SensorManager sends this immediately before the step event that begins a walk, so a listener
    // can set up its state here and rely on it in OnStepsDetected.
    virtual void OnStartWalking() = 0;
    // SensorManager notices the end of a walk only while handling a later sample or update; if
    // input ceases altogether, this call does not come.
    virtual void OnStopWalking() = 0;
    // SensorManager passes the heading truncated to whole degrees and never negative, and as time
    // the step counter's last step time. One call can stand for several steps.
    virtual void OnStepsDetected(float heading, double time) = 0;

protected:
    ~IWalkingStateEventListener() = default;
};

class ILocalizationEventsListener {
public:
    // The event is const, unlike the sample batches, so every listener reads the same result.
    virtual void OnLocalizationUpdated(const LocalizationEventArgs& event) = 0;

protected:
    ~ILocalizationEventsListener() = default;
};

// Source interfaces through which components register.
class IAccelerometerEventsSource {
public:
    // The source interfaces offer registration but no removal, so a listener must not be destroyed
    // while the source may still deliver.
    virtual void AddAccelerometerEventsListener(IAccelerometerEventsListener* listener) = 0;

protected:
    ~IAccelerometerEventsSource() = default;
};

class IOrientationEventsSource {
public:
    virtual void AddOrientationEventsListener(IOrientationEventsListener* listener) = 0;

protected:
    ~IOrientationEventsSource() = default;
};

class IBLEScanEventsSource {
public:
    virtual void AddBLEScanEventsListener(IBLEScanEventsListener* listener) = 0;

protected:
    ~IBLEScanEventsSource() = default;
};

class IBarometerEventsSource {
public:
    virtual void AddBarometerEventsListener(IBarometerEventsListener* listener) = 0;

protected:
    ~IBarometerEventsSource() = default;
};

class IMagneticsEventsSource {
public:
    virtual void AddMagneticsEventsListener(IMagneticsEventsListener* listener) = 0;

protected:
    ~IMagneticsEventsSource() = default;
};

class ILocalizationEventsSource {
public:
    // The only way back off this list in the implementation below is
    // PopLocalizationEventsListener, which works from the end.
    virtual void AddLocalizationEventsListener(ILocalizationEventsListener* listener) = 0;

protected:
    ~ILocalizationEventsSource() = default;
};

// The engine as its extensions see it.
class ILocalizationFramework : public IRuntimeExtension,
                               public IAccelerometerEventsSource,
                               public IOrientationEventsSource,
                               public IBLEScanEventsSource,
                               public IBarometerEventsSource,
                               public IMagneticsEventsSource,
                               public ILocalizationEventsSource {
public:
    // SensorManager asks for the state again at each heading update and accepts null, so the
    // pointer need not stay the same between calls.
    virtual ILocalizationTargetState* GetCurrentTargetState() = 0;
    virtual IConfigOptions* GetConfigOptions() = 0;
};

// Listener lists and delivery. Lists hold raw pointers: no reference is
// taken, duplicates are kept, nulls are skipped when delivering.
template <typename Base>
class SensorEventsSourceImpl : public Base {
public:
    SensorEventsSourceImpl() = default;
    // Virtual here, unlike in the interfaces, so an object may be deleted through this class. The
    // listeners themselves are left alone.
    virtual ~SensorEventsSourceImpl() = default;

    // None of the source interfaces above declares this operation or AddGPSEventsListener, so
    // neither can be reached through them.
    virtual void AddWifiScanEventsListener(IWifiEventsListener* listener) { m_wifiListeners.push_back(listener); }
    virtual void AddAccelerometerEventsListener(IAccelerometerEventsListener* listener)
    {
        // A pointer added twice is called twice for every batch.
        m_accelerometerListeners.push_back(listener);
    }
    virtual void AddOrientationEventsListener(IOrientationEventsListener* listener)
    {
        m_orientationListeners.push_back(listener);
    }
    virtual void AddBLEScanEventsListener(IBLEScanEventsListener* listener) { m_bleScanListeners.push_back(listener); }
    virtual void AddBarometerEventsListener(IBarometerEventsListener* listener)
    {
        m_barometerListeners.push_back(listener);
    }
    virtual void AddMagneticsEventsListener(IMagneticsEventsListener* listener)
    {
        m_magneticsListeners.push_back(listener);
    }
    virtual void AddGPSEventsListener(IGPSEventsListener* listener) { m_gpsListeners.push_back(listener); }
    virtual void AddLocalizationEventsListener(ILocalizationEventsListener* listener)
    {
        m_localizationListeners.push_back(listener);
    }
    // Removes the newest entry, whoever added it, so additions and pops have to nest like a stack:
    // after adding A and then B, the first pop takes B. On an empty list it does nothing.
    virtual void PopLocalizationEventsListener()
    {
        if (!m_localizationListeners.empty()) {
            m_localizationListeners.pop_back();
        }
    }

    void SendGPSUpdatedEvents(std::vector<GPSScanInfo>& samples)
    {
        Deliver(m_gpsListeners, &IGPSEventsListener::OnGPSUpdated, samples);
    }

    void SendWifiUpdatedEvents(std::vector<WifiScanInfo>& scans)
    {
        Deliver(m_wifiListeners, &IWifiEventsListener::OnWifiUpdated, scans);
    }

    void SendBLEScanUpdatedEvents(std::vector<BeaconScanInfo>& scans)
    {
        Deliver(m_bleScanListeners, &IBLEScanEventsListener::OnBLEScanUpdated, scans);
    }

    // An empty batch is delivered like any other; a listener that reads the first sample has to
    // check for that, as SensorManager does.
    void SendAccelerometerUpdatedEvents(std::vector<AccelerometerScanInfo>& samples)
    {
        Deliver(m_accelerometerListeners, &IAccelerometerEventsListener::OnAccelerometerUpdated, samples);
    }

    void SendOrientationUpdatedEvents(std::vector<OrientationScanInfo>& samples)
    {
        Deliver(m_orientationListeners, &IOrientationEventsListener::OnOrientationUpdated, samples);
    }

    void SendBarometerUpdatedEvents(std::vector<PressureScanInfo>& samples)
    {
        Deliver(m_barometerListeners, &IBarometerEventsListener::OnBarometerUpdated, samples);
    }

    void SendMagneticsUpdatedEvents(std::vector<MagneticScanInfo>& samples)
    {
        Deliver(m_magneticsListeners, &IMagneticsEventsListener::OnMagneticsUpdated, samples);
    }

    // A C host's listener has a table of operations but no C++ type
    // information, so the sanitizers' check of the dynamic type is left out
    // of this delivery alone. Otherwise as Deliver.
    __attribute__((no_sanitize("vptr"))) void SendLocalizationUpdatedEvents(const LocalizationEventArgs& event)
    {
        for (size_t i = 0; i < m_localizationListeners.size(); ++i) {
            ILocalizationEventsListener* listener = m_localizationListeners[i];
            if (listener != nullptr) {
                listener->OnLocalizationUpdated(event);
            }
        }
    }

protected:
    // Nulls are skipped; every listener gets the same payload object. A
    // listener may push or pop listeners of the list being delivered (hosts
    // reach the localization list through the exported interface), so the
    // list is read by index against its current size at every step.
    template <typename Listener, typename Payload>
    static void Deliver(const std::vector<Listener*>& listeners, void (Listener::*handler)(Payload&),
                        Payload& payload)
    {
        // An index survives a push that reallocates the vector, where an iterator would not. A
        // listener appended during delivery is still called in this pass. If A in the list A, B
        // pops once, the size falls to 1 and B is not called.
        for (size_t i = 0; i < listeners.size(); ++i) {
            // Copied out before the call, because the handler may change the vector it was read
            // from.
            Listener* listener = listeners[i];
            if (listener != nullptr) {
                (listener->*handler)(payload);
            }
        }
    }

    // The lists are protected, so a derived engine can reach them directly; anything it stores
    // there must follow the same rules of borrowed pointers and allowed nulls.
    std::vector<IGPSEventsListener*> m_gpsListeners;
    std::vector<IWifiEventsListener*> m_wifiListeners;
    std::vector<IAccelerometerEventsListener*> m_accelerometerListeners;
    std::vector<IOrientationEventsListener*> m_orientationListeners;
    std::vector<IBLEScanEventsListener*> m_bleScanListeners;
    std::vector<IBarometerEventsListener*> m_barometerListeners;
    std::vector<IMagneticsEventsListener*> m_magneticsListeners;
    std::vector<ILocalizationEventsListener*> m_localizationListeners;
};

// The engine's instance is compiled once, in the library.
extern template class SensorEventsSourceImpl<SharedObjectImpl<ILocalizationFramework>>;

} // namespace tarvo

#endif
