#pragma once
// The maker's side for the demo: a status document and an update manifest
// served beside the demo panel, and the development overrides in config.json
// that point the program at them.
#include "support/fake_http.h"

#include <QString>

namespace orvu::demo {

struct DemoServiceOptions {
    bool announce = false;        // post an announcement
    bool offer_update = false;    // offer a newer version than the program's
    QString status_file;          // serve this file as the status document (read at every request)
};

// Routes "/orvu/status.json" and "/orvu/update.json" on |server|.
void add_demo_service_routes(test::FakeHttpServer& server, const DemoServiceOptions& options);

// Writes remote_status_url and update_url for |base| into config.json in the
// data directory (other keys kept). Empty on success, else the error.
QString write_service_overrides(const QString& base);
// Removes those two keys again, and the demo account service's account_api_url.
QString clear_service_overrides();

}  // namespace orvu::demo
