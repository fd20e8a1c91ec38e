// The site as an app: installed, offline, told of a new version.
'use strict';
