#pragma once
// Connects the update and status services to the windows they cannot see:
// announcements go to the chain's current main window, and a remote shutdown
// pauses and stops its playback.
namespace orvu {

class OrvuStartupServices;
class StartupChain;

void wire_startup_services(OrvuStartupServices& services, StartupChain& chain);

}  // namespace orvu
