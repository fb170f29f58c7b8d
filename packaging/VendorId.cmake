# The vendor ID build setting: "0x" and 1 to 4 hexadecimal digits, as the program's
# --vendor-id takes it. Anything else stops the configure, since the udev rule and the
# program would otherwise look for different boards.
# Sets `out_udev` to the four lower-case digits udev shows for the device ("0x4d2" -> "04d2").
function(corvane_vendor_id_for_udev value out_udev)
  if(NOT value MATCHES "^0x([0-9A-Fa-f][0-9A-Fa-f]?[0-9A-Fa-f]?[0-9A-Fa-f]?)$")
    message(FATAL_ERROR "CORVANE_VENDOR_ID is \"${value}\": it needs 0x and 1 to 4 hexadecimal digits, "
                        "such as 0xC0A1.")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" digits)
  string(LENGTH "${digits}" length)
  while(length LESS 4)
    string(PREPEND digits "0")
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out_udev} "${digits}" PARENT_SCOPE)
endfunction()

# Run as a script (cmake -DVALUE=... -P VendorId.cmake) it prints the udev digits.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  corvane_vendor_id_for_udev("${VALUE}" udev)
  message(STATUS "udev vendor ${udev}")
endif()
