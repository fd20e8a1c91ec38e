# Fails when PROGRAM calls one of libdbus's functions through which libdbus
# would run code of the program's (its callbacks, free functions, lock
# functions), so that the thread sanitizer's suppression of libdbus's own
# lock order cannot hide one of the program's locks.
# cmake -DNM=nm -DPROGRAM=file -P libdbus_callbacks.cmake
set(callbacks
  dbus_connection_set_watch_functions dbus_connection_set_timeout_functions
  dbus_connection_set_wakeup_main_function dbus_connection_set_dispatch_status_function
  dbus_connection_set_unix_user_function dbus_connection_set_windows_user_function
  dbus_connection_add_filter dbus_connection_register_object_path
  dbus_connection_try_register_object_path dbus_connection_register_fallback
  dbus_connection_try_register_fallback dbus_connection_set_data
  dbus_pending_call_set_notify dbus_pending_call_set_data dbus_message_set_data
  dbus_watch_set_data dbus_timeout_set_data dbus_server_set_new_connection_function
  dbus_server_set_watch_functions dbus_server_set_timeout_functions dbus_server_set_data
  dbus_threads_init)
execute_process(COMMAND ${NM} --dynamic --undefined-only ${PROGRAM}
                OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${PROGRAM}")
endif()
if(NOT undefined MATCHES " dbus_")
  message(FATAL_ERROR "${PROGRAM} calls nothing of libdbus: the check would see nothing")
endif()
set(given "")
foreach(function IN LISTS callbacks)
  if(undefined MATCHES " ${function}(@|\n)")
    list(APPEND given ${function})
  endif()
endforeach()
if(given)
  message(FATAL_ERROR "${PROGRAM} gives libdbus code to run: ${given}")
endif()
