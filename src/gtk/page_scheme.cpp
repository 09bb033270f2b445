/*
 * Serves the compiled-in page build through the app's custom URI scheme and marks that scheme
 * secure and CORS-enabled on the context's security manager. Each request is checked for GET and
 * turned into a resource path. That path is looked up in the GResources under page_resource_root.
 * The request is answered with a memory stream, the content security policy, nosniff and no-store
 * headers. Startup tracing marks when each resource is requested and when it is served.
 */
#include "gtk/page_scheme.h"

#include <string>

#include "gtk/content_type.h"
#include "gtk/gobject_ref.h"
#include "gtk/scheme_response.h"
#include "gtk/shell_uris.h"
#include "gtk/startup_trace.h"

namespace qv::shell {
namespace {

void serve_page_resource(WebKitURISchemeRequest* request, gpointer) {
  if (!accept_only_get(request)) return;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = app_resource_path(uri ? uri : "");
  // An address app_resource_path rejects is finished with an invalid-argument error, so the
  // request never stays pending.
  if (!path) return refuse_request(request, G_IO_ERROR_INVALID_ARGUMENT, std::string("无效的页面地址：") + (uri ? uri : ""));
  trace_startup("resource-requested " + *path);
  std::string name = std::string(page_resource_root) + *path;
  GBytes* bytes = g_resources_lookup_data(name.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  // A path with no embedded resource is finished with not-found rather than an empty body.
  if (!bytes) return refuse_request(request, G_IO_ERROR_NOT_FOUND, "页面资源不存在：" + *path);
  gsize size = g_bytes_get_size(bytes);
  // The memory stream holds its own reference to the bytes, so the lookup's reference can be
  // dropped next. The size is read before that drop.
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);

  respond_with_stream(request, stream.get(), static_cast<gint64>(size), page_content_type(*path),
                      {{"Content-Security-Policy", content_security_policy()},
                       {"X-Content-Type-Options", "nosniff"},
                       {"Cache-Control", "no-store"}});
  trace_startup("resource-served " + *path);
}

}  // namespace

// Adjacent string literals join into one policy string, and each directive ends with a semicolon
// before the next begins.
const char* content_security_policy() {
  return "default-src 'self'; "
         "script-src 'self' 'wasm-unsafe-eval'; "
         "style-src 'self' 'unsafe-inline'; "
         // Pictures on the web show as a writer expects; a picture runs no script.
         "img-src 'self' data: blob: quirevale-file: https: http:; "
         "media-src 'self' data: blob: quirevale-file:; "
         "font-src 'self' data:; "
         "connect-src 'self' data: blob:; "
         "worker-src 'self' blob:; "
         "frame-src 'none'; child-src 'none'; object-src 'none'; "
         "base-uri 'none'; form-action 'none'";
}

void register_page_scheme(WebKitWebContext* context) {
  std::string scheme(app_scheme);
  // The handler gets no user data and no destroy function, since serve_page_resource needs
  // neither.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_page_resource, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace qv::shell
