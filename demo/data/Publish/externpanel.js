document.write('<b>Worship</b><br>Sunday 9:30 and 11:00<br><br>');
document.write('<b>Office</b><br>Mon\u2013Fri 9\u201312<br>');
