# The files packed into the web bundle, relative to this folder (the build adds
# "assets/hosts.js").
set(web_files
  index.html
  assets/app.js
  assets/login.js
  assets/account.js
  assets/help.js
  assets/messages.js
  assets/style.css
  assets/vendor/blueimp-md5/md5.js
  assets/vendor/blueimp-md5/LICENSE.txt)
