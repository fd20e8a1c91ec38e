// The player's own cities out of the browser and back in.
'use strict';
