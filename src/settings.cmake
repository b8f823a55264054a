# Build-time settings of the game library: server origins, the maker's pages and domain, and
# the content-server key. Override any of them on the cmake command line (-DKW_...=...).
# Origins are scheme and host only, without a trailing slash: the code appends the paths.
# The defaults are placeholders under the reserved domain .invalid, which never resolves: a build
# that names no real servers fails every fetch at once, and the runner's traces stay the same
# from run to run.

set(KW_CONTENT_SERVER_URL "https://content.kiwadorin.invalid" CACHE STRING
    "Origin of the content server that receives the install and open reports")
set(KW_CONTENT_SERVER_KEY "5e0d2b9a47f1c86e3d05b2a9f714c8e6" CACHE STRING
    "Key of the content server (32 lowercase hexadecimal digits); never logged or traced")
set(KW_CROSS_PROMOTION_URL "https://cross.kiwadorin.invalid" CACHE STRING
    "Origin of the cross-promotion server (house-ads catalogue, view reports, click addresses)")
set(KW_MORE_APPS_URL "https://apps.kiwadorin.invalid" CACHE STRING "Origin of the maker's more-apps pages")
set(KW_STORE_URL "https://store.kiwadorin.invalid" CACHE STRING "Origin of the maker's web store")
set(KW_MAKER_DOMAIN "kiwadorin.invalid" CACHE STRING
    "The maker's domain name; an address containing it counts as the maker's own")
set(KW_FACEBOOK_PAGE_URL "https://www.facebook.com/kiwadorin.example" CACHE STRING "The maker's Facebook page")
set(KW_INSTAGRAM_PAGE_URL "https://www.instagram.com/kiwadorin.example" CACHE STRING "The maker's Instagram page")
set(KW_TWITTER_PAGE_URL "https://twitter.com/kiwadorin_example" CACHE STRING "The maker's Twitter page")
set(KW_GOOGLE_PLUS_PAGE_URL "https://plus.google.com/+kiwadorin-example" CACHE STRING "The maker's Google+ page")

# A wrong value fails here rather than as a silently broken address at run time.
foreach(var KW_CONTENT_SERVER_URL KW_CROSS_PROMOTION_URL KW_MORE_APPS_URL KW_STORE_URL)
  if(NOT "${${var}}" MATCHES "^https?://[^/ \"\\\\]+$")
    message(FATAL_ERROR "${var} must be an origin such as https://host.example (no path, no trailing slash): \"${${var}}\"")
  endif()
endforeach()
foreach(var KW_FACEBOOK_PAGE_URL KW_INSTAGRAM_PAGE_URL KW_TWITTER_PAGE_URL KW_GOOGLE_PLUS_PAGE_URL)
  if(NOT "${${var}}" MATCHES "^https?://[^ \"\\\\]+$")
    message(FATAL_ERROR "${var} must be a full http(s) address: \"${${var}}\"")
  endif()
endforeach()
if(NOT "${KW_MAKER_DOMAIN}" MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "KW_MAKER_DOMAIN must be a bare domain name such as maker.example: \"${KW_MAKER_DOMAIN}\"")
endif()
if(NOT "${KW_CONTENT_SERVER_KEY}" MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "KW_CONTENT_SERVER_KEY must be lowercase hexadecimal digits")
endif()
string(LENGTH "${KW_CONTENT_SERVER_KEY}" KW_KEY_LENGTH)
if(NOT KW_KEY_LENGTH EQUAL 32)
  message(FATAL_ERROR "KW_CONTENT_SERVER_KEY must have 32 hexadecimal digits, not ${KW_KEY_LENGTH}")
endif()

# Children's-app store rules: with this on, every way out of the app that is not already behind
# the parental gate (the house-ads side panel, the exit dialog's install button, the exit scene's
# review button) opens the gate first, and the gate allows three wrong answers a visit.
option(KW_GATE_LINKS_OUT "Links out of the app open the parental gate first; the gate allows three wrong answers a visit" OFF)

set(KW_SETTINGS_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/settings.h.in)
# Writes <dir>/KiwadorinSettings.h with the settings above and the gate setting `gate` (ON or OFF):
# the game library is built once with each value (the second build for the tests), from one template.
function(kw_settings_header dir gate)
  if(gate)
    set(KW_GATE_LINKS_OUT_VALUE true)
  else()
    set(KW_GATE_LINKS_OUT_VALUE false)
  endif()
  configure_file(${KW_SETTINGS_TEMPLATE} ${dir}/KiwadorinSettings.h @ONLY)
endfunction()
kw_settings_header(${CMAKE_CURRENT_BINARY_DIR}/generated ${KW_GATE_LINKS_OUT})
