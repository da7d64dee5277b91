# Run by ./openbox: once openbox's event loop is about to start, moves every
# pending X event into openbox's own queue as soon as a map request is among
# them, then lets openbox go on.
set pagination off
break g_main_loop_run
run
delete
# 20 is MapRequest: this returns once one is in openbox's queue.
while !(int)xqueue_exists_local(xqueue_match_type, (void *)20)
  shell sleep 0.05
end
# A match that never holds: reads whatever came after it too.
call (int)xqueue_exists_local(xqueue_match_window_type, (void *)calloc(1, 64))
echo lost_map: the map request is in openbox's own queue\n
detach
quit
