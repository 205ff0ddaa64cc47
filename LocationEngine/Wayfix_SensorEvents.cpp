/*
 * Compiles the one instantiation that the header declares as extern.
 */
#include "LocationEngine/Wayfix_SensorEvents.h"

namespace tarvo {

template class SensorEventsSourceImpl<SharedObjectImpl<ILocalizationFramework>>;

} // namespace tarvo
