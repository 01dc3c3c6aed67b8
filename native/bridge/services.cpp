#include "native/bridge/services.hpp"

namespace brisel {

Services& defaultServices() {
  static Services services;
  return services;
}

}  // namespace brisel
